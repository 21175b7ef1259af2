'''dbusmock template: the desktop's screenshot portal (org.freedesktop.portal.Screenshot).

Screenshot() answers with a request path made from the caller's bus name and its handle_token,
as real portals do, and emits Response on it at once. Parameters: "response" (0 success,
1 cancelled, 2 other end) and "uri" (the file a success hands over). The options of the last call
are kept for the test to read through GetCalls.
'''
# SPDX-License-Identifier: GPL-3.0-or-later

import dbus
import dbus.service

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/mock'
MAIN_IFACE = 'org.freedesktop.portal.Mock'
SYSTEM_BUS = False

DESKTOP_PATH = '/org/freedesktop/portal/desktop'
SCREENSHOT_IFACE = 'org.freedesktop.portal.Screenshot'
REQUEST_IFACE = 'org.freedesktop.portal.Request'


class PlainObject(dbus.service.Object):
    '''An object with methods of its own: dbusmock looks methods up in "methods" first.'''
    methods = {}
    interface = ''


class Request(PlainObject):
    @dbus.service.signal(REQUEST_IFACE, signature='ua{sv}')
    def Response(self, response, results):
        pass


class Screenshot(PlainObject):
    def __init__(self, connection, mock, response, uri):
        super().__init__(connection, DESKTOP_PATH)
        self.mock = mock
        self.response = response
        self.uri = uri

    @dbus.service.method(SCREENSHOT_IFACE, in_signature='sa{sv}', out_signature='o',
                         sender_keyword='sender')
    def Screenshot(self, parent_window, options, sender=None):
        self.mock.log(f'Screenshot interactive={bool(options.get("interactive"))} '
                      f'modal={bool(options.get("modal"))}')
        name = sender[1:].replace('.', '_')
        path = f'{DESKTOP_PATH}/request/{name}/{options["handle_token"]}'
        request = Request(self.connection, path)
        results = {'uri': dbus.String(self.uri)} if self.response == 0 else {}
        request.Response(dbus.UInt32(self.response), dbus.Dictionary(results, signature='sv'))
        return dbus.ObjectPath(path)


def load(mock, parameters):
    mock.screenshot = Screenshot(mock.connection, mock, int(parameters.get('response', 0)),
                                 parameters.get('uri', ''))
