// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ViewLayer.h"

namespace scrivlet {

void ViewLayer::setAnchorPoint(Point p)
{
    if (m_ignoresViewSynchronization)
        return;
    m_anchorPoint = p;
    changed();
}

void ViewLayer::setAffineTransform(const AffineTransform& t)
{
    if (m_ignoresViewSynchronization)
        return;
    m_transform = QMatrix4x4(t.toQt());
    changed();
}

AffineTransform ViewLayer::affineTransform() const
{
    return AffineTransform::fromQt(m_transform.toTransform());
}

void ViewLayer::setTransform(const QMatrix4x4& t)
{
    m_transform = t;
    changed();
}

QTransform ViewLayer::paintTransform(double width, double height) const
{
    // The anchor counts from the bottom; the painter's y grows downward.
    const double ax = m_anchorPoint.x * width;
    const double ay = (1 - m_anchorPoint.y) * height;
    // y-up transforms act mirrored in y-down space: conjugate them with the flip.
    const QTransform flip(1, 0, 0, -1, 0, 0);
    const QTransform inner = flip * m_transform.toTransform() * flip;
    return QTransform::fromTranslate(-ax, -ay) * inner * QTransform::fromTranslate(ax, ay);
}

void ViewLayer::changed()
{
    if (m_changed)
        m_changed();
}

} // namespace scrivlet
