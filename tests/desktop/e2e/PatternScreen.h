// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

#include <QPoint>
#include <QRgb>

namespace scrivlet::e2e {

// The screen's background as a pattern whose every pixel says where it is, while this lives:
// red and green are the position within a 256-pixel tile, blue which tile. A capture of any part
// of the screen then tells exactly which part it took, and a shift, a scale or a flip shows.
// The pattern lies on the root window, under every window; the plain background comes back when
// it goes.
class PatternScreen {
public:
    PatternScreen();
    ~PatternScreen();
    PatternScreen(const PatternScreen&) = delete;
    PatternScreen& operator=(const PatternScreen&) = delete;

    // The colour the pattern has at `point` of the screen.
    static QRgb colorAt(QPoint point)
    {
        return qRgb(point.x() % 256, point.y() % 256, 16 * (point.x() / 256) + point.y() / 256);
    }

private:
    void paint(bool pattern);

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
};

} // namespace scrivlet::e2e
