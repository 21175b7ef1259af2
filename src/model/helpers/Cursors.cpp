// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/helpers/Cursors.h"

namespace scrivlet {

// Theme cursors by role: the window system draws them in the user's theme and size.
Cursors::Cursors()
    : m_resize(Qt::SizeAllCursor), m_resizeTopBottom(Qt::SizeVerCursor),
      m_resizeLeftRight(Qt::SizeHorCursor), m_resizeTopLeftBottomRight(Qt::SizeFDiagCursor),
      m_resizeTopRightBottomLeft(Qt::SizeBDiagCursor)
{
}

const Cursors& Cursors::sharedInstance()
{
    static const Cursors instance;
    return instance;
}

} // namespace scrivlet
