# SPDX-License-Identifier: GPL-3.0-or-later
'''A stand-in for the desktop's screen-cast portal, for python3-dbusmock.

Answers CreateSession, SelectSources and Start the way the portal does (a request object whose
Response signal carries the results) and OpenPipeWireRemote with a file descriptor. What the
client asked for is readable on the org.scrivlet.Test interface: "Selected" (the SelectSources
options as "key=value" entries joined by ";") and "Closed" (whether the session was closed).
Parameters: "sender" (the client's unique bus name, since request paths are made from it),
"refuse" (true: the user cancels the dialogue), and the shared monitor: "node" (its PipeWire node,
42 by default), "monitor" ([x, y, width, height] on the desktop) and "pipewire" (the PipeWire
daemon's socket, connected for OpenPipeWireRemote; without it the client gets /dev/null).
'''

import os
import socket

import dbus
from gi.repository import GLib

from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.ScreenCast'
TEST_IFACE = 'org.scrivlet.Test'
SYSTEM_BUS = False


def respond(mock, token, response, results):
    path = f'/org/freedesktop/portal/desktop/request/{mock.sender}/{token}'
    if path not in mockobject.objects:
        mock.AddObject(path, 'org.freedesktop.portal.Request', {}, [])

    def emit():
        mockobject.objects[path].EmitSignal('org.freedesktop.portal.Request', 'Response',
                                            'ua{sv}', [dbus.UInt32(response), results])
        return False

    GLib.idle_add(emit)
    return dbus.ObjectPath(path)


def create_session(mock, options):
    session = f'/org/freedesktop/portal/desktop/session/{mock.sender}/{options["session_handle_token"]}'
    mock.AddObject(session, 'org.freedesktop.portal.Session', {}, [
        ('Close', '', '', f'objects["{MAIN_OBJ}"].Set("{TEST_IFACE}", "Closed", True)'),
    ])
    return respond(mock, options['handle_token'], 0,
                   dbus.Dictionary({'session_handle': dbus.String(session)}, signature='sv'))


def select_sources(mock, session, options):
    entries = [f'{key}={options[key]}' for key in sorted(options) if key != 'handle_token']
    mock.Set(TEST_IFACE, 'Selected', dbus.String(';'.join(entries)))
    return respond(mock, options['handle_token'], 0, dbus.Dictionary({}, signature='sv'))


def start(mock, session, parent, options):
    if mock.refuse:
        return respond(mock, options['handle_token'], 1, dbus.Dictionary({}, signature='sv'))
    x, y, width, height = mock.monitor
    stream = dbus.Struct((dbus.UInt32(mock.node), dbus.Dictionary({
        'position': dbus.Struct((dbus.Int32(x), dbus.Int32(y)), signature='ii'),
        'size': dbus.Struct((dbus.Int32(width), dbus.Int32(height)), signature='ii'),
    }, signature='sv')), signature='ua{sv}')
    return respond(mock, options['handle_token'], 0, dbus.Dictionary({
        'streams': dbus.Array([stream], signature='(ua{sv})'),
        'restore_token': dbus.String('same-monitor'),
    }, signature='sv'))


def open_pipewire_remote(mock, session, options):
    if not mock.pipewire:
        return dbus.types.UnixFd(os.open('/dev/null', os.O_RDONLY))
    remote = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    remote.connect(mock.pipewire)
    # The message holds its own copy of the descriptor.
    handed = dbus.types.UnixFd(remote.fileno())
    remote.close()
    return handed


def load(mock, parameters):
    mock.sender = parameters['sender']
    mock.refuse = parameters.get('refuse', False)
    mock.node = parameters.get('node', 42)
    mock.monitor = parameters.get('monitor', [1280, 0, 1920, 1080])
    mock.pipewire = parameters.get('pipewire', '')
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(4))
    mock.AddProperty(MAIN_IFACE, 'AvailableCursorModes', dbus.UInt32(7))
    mock.AddProperty(MAIN_IFACE, 'AvailableSourceTypes', dbus.UInt32(3))
    mock.AddProperty(TEST_IFACE, 'Selected', dbus.String(''))
    mock.AddProperty(TEST_IFACE, 'Closed', dbus.Boolean(False))
    mock.AddMethod(MAIN_IFACE, 'CreateSession', 'a{sv}', 'o', create_session)
    mock.AddMethod(MAIN_IFACE, 'SelectSources', 'oa{sv}', 'o', select_sources)
    mock.AddMethod(MAIN_IFACE, 'Start', 'osa{sv}', 'o', start)
    mock.AddMethod(MAIN_IFACE, 'OpenPipeWireRemote', 'oa{sv}', 'h', open_pipewire_remote)
