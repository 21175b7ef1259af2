# SPDX-License-Identifier: GPL-3.0-or-later
'''A stand-in for the desktop's global-shortcuts portal, for python3-dbusmock.

Answers CreateSession and BindShortcuts the way the portal does (a request object whose Response
signal carries the results), keeps what was bound readable as the "Bound" property of the
org.scrivlet.Test interface ("id=trigger" entries joined by ";"), and emits Activated for an id
when the test calls Press on that interface. The client's unique bus name is the "sender"
parameter, since request paths are made from it.
'''

import dbus
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
TEST_IFACE = 'org.scrivlet.Test'
SYSTEM_BUS = False


def respond(mock, token, results):
    path = f'/org/freedesktop/portal/desktop/request/{mock.sender}/{token}'
    if path not in mockobject.objects:
        mock.AddObject(path, 'org.freedesktop.portal.Request', {}, [])

    def emit():
        mockobject.objects[path].EmitSignal('org.freedesktop.portal.Request', 'Response',
                                            'ua{sv}', [dbus.UInt32(0), results])
        return False

    GLib.idle_add(emit)
    return dbus.ObjectPath(path)


def create_session(mock, options):
    session = f'/org/freedesktop/portal/desktop/session/{mock.sender}/{options["session_handle_token"]}'
    mock.session = session
    return respond(mock, options['handle_token'],
                   dbus.Dictionary({'session_handle': dbus.String(session)}, signature='sv'))


def bind_shortcuts(mock, session, shortcuts, parent, options):
    entries = [f'{id}={opts.get("preferred_trigger", "")}' for id, opts in shortcuts]
    mock.Set(TEST_IFACE, 'Bound', dbus.String(';'.join(entries)))
    return respond(mock, options['handle_token'],
                   dbus.Dictionary({'shortcuts': dbus.Array(shortcuts, signature='(sa{sv})')},
                                   signature='sv'))


def press(mock, shortcut_id):
    mock.EmitSignal(MAIN_IFACE, 'Activated', 'osta{sv}',
                    [dbus.ObjectPath(mock.session), shortcut_id, dbus.UInt64(0),
                     dbus.Dictionary({}, signature='sv')])


def load(mock, parameters):
    mock.sender = parameters['sender']
    mock.session = '/'
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(1))
    mock.AddProperty(TEST_IFACE, 'Bound', dbus.String(''))
    mock.AddMethod(MAIN_IFACE, 'CreateSession', 'a{sv}', 'o', create_session)
    mock.AddMethod(MAIN_IFACE, 'BindShortcuts', 'oa(sa{sv})sa{sv}', 'o', bind_shortcuts)
    mock.AddMethod(TEST_IFACE, 'Press', 's', '', press)
