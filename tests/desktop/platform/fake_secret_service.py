# SPDX-License-Identifier: GPL-3.0-or-later
'''A secret service that does not answer, as a hung keyring or a prompt nobody answers.

Owns org.freedesktop.secrets on the session bus and holds every method call made to it without a
reply. When its standard input closes (the test releases it, or the test process is gone) it
refuses every held call with an error, and every later one at once, so the caller's requests end.
It keeps the name until it is terminated, so that the bus starts no real keyring in its place.
'''

import sys

import dbus
import dbus.bus
import dbus.lowlevel
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = 'org.freedesktop.secrets'

held = []
released = False


def refuse(bus, call):
    bus.send_message(dbus.lowlevel.ErrorMessage(
        call, 'org.freedesktop.DBus.Error.Failed', 'The test keyring refuses every request.'))


def on_message(bus, message):
    if message.get_type() != dbus.lowlevel.MESSAGE_TYPE_METHOD_CALL:
        return dbus.lowlevel.HANDLER_RESULT_NOT_YET_HANDLED
    if released:
        refuse(bus, message)
    else:
        held.append(message)
    return dbus.lowlevel.HANDLER_RESULT_HANDLED


def release(bus):
    global released
    released = True
    for call in held:
        refuse(bus, call)
    held.clear()
    return False  # once


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    bus.set_exit_on_disconnect(True)
    bus.add_message_filter(on_message)
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR,
                      lambda *_: release(bus))
    # Queued behind an earlier owner that is still going away; the test waits for the name.
    bus.request_name(NAME)
    GLib.MainLoop().run()


if __name__ == '__main__':
    main()
