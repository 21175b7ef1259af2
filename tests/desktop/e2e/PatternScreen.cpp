// SPDX-License-Identifier: GPL-3.0-or-later
#include "PatternScreen.h"

#include <QList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace scrivlet::e2e {

// A failed connection is recorded as a test failure but leaves the object in place. With no
// screen, paint does nothing.
PatternScreen::PatternScreen() : m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection) == 0)
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    EXPECT_TRUE(m_screen) << "no connection to the X server";
    paint(true);
}

// The root window's background belongs to the server and outlives this connection, so the plain
// black background is put back before disconnecting.
PatternScreen::~PatternScreen()
{
    paint(false);
    xcb_disconnect(m_connection);
}

void PatternScreen::paint(bool pattern)
{
    if (!m_screen)
        return;
    const xcb_window_t root = m_screen->root;
    if (!pattern) {
        const quint32 black = m_screen->black_pixel;
        xcb_change_window_attributes(m_connection, root, XCB_CW_BACK_PIXEL, &black);
    } else {
        const int width = m_screen->width_in_pixels;
        const int height = m_screen->height_in_pixels;
        // The pattern is drawn into a screen-sized pixmap in bands of kRows rows, which then
        // becomes the root window's background.
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, m_screen->root_depth, pixmap, root, quint16(width),
                          quint16(height));
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
        // At a width of 1920, a band of 32 rows is 1920 * 32 * 4 = 245760 bytes.
        constexpr int kRows = 32; // well under the request size limit
        QList<quint32> rows(qsizetype(width) * kRows);
        for (int top = 0; top < height; top += kRows) {
            // The last band may be shorter: a height of 1080 gives 33 bands of 32 rows, then one
            // of 24.
            const int count = std::min(kRows, height - top);
            for (int y = 0; y < count; ++y)
                for (int x = 0; x < width; ++x)
                    rows[qsizetype(y) * width + x] = colorAt(QPoint(x, top + y)) & 0xffffffu;
            // The buffer is reused for every band. Only its first `count` rows are sent, placed at
            // row `top` of the pixmap.
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, quint16(width),
                          quint16(count), 0, qint16(top), 0, m_screen->root_depth,
                          quint32(qsizetype(width) * count * 4),
                          reinterpret_cast<const quint8*>(rows.constData()));
        }
        // The server keeps the pixmap's contents as the background, so the pixmap and gc can be
        // freed right after.
        xcb_change_window_attributes(m_connection, root, XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_free_gc(m_connection, gc);
        xcb_free_pixmap(m_connection, pixmap);
    }
    // A width and height of 0 clear the whole root window, redrawing it with the new background.
    xcb_clear_area(m_connection, 0, root, 0, 0, 0, 0);
    // A round trip: the server has drawn the background once it answers.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace scrivlet::e2e
