// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>

namespace scrivlet {

// The five resize cursors the marks and the crop tool show over their handles, taken from the
// desktop's cursor theme. One process-wide set, made on first use from any thread.
class Cursors {
public:
    static const Cursors& sharedInstance();

    // Over arrow and line handles.
    const QCursor& resize() const { return m_resize; }
    // Up-down and left-right: the text mark's size and width handles, crop edges.
    const QCursor& resizeTopBottom() const { return m_resizeTopBottom; }
    const QCursor& resizeLeftRight() const { return m_resizeLeftRight; }
    // Diagonals: "\" over handles 1 and 3 of rectangle-like marks, "/" over handles 0 and 2.
    const QCursor& resizeTopLeftBottomRight() const { return m_resizeTopLeftBottomRight; }
    const QCursor& resizeTopRightBottomLeft() const { return m_resizeTopRightBottomLeft; }

private:
    Cursors();
    QCursor m_resize;
    QCursor m_resizeTopBottom;
    QCursor m_resizeLeftRight;
    QCursor m_resizeTopLeftBottomRight;
    QCursor m_resizeTopRightBottomLeft;
};

} // namespace scrivlet
