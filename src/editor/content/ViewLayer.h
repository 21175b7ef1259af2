// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/AffineTransform.h"
#include "platform/base/geometry/Point.h"

#include <QMatrix4x4>

#include <functional>

namespace scrivlet {

// The small layer a QMZView draws through: an anchor point (in unit coordinates of the view, y
// up) and a transform applied about it. The affine transform is the 2D face of that one
// transform: setting it replaces the transform, and reading it gives the transform's 2D part.
//
// A layer can be told to ignore the view's own synchronisation of its geometry: while the flag
// is set, anchor-point and affine-transform changes are dropped, whoever makes them, while the
// 3D transform still changes. The drag-out animation relies on exactly that split: it scales the
// snapshot through the 3D transform and must not have its anchor or affine state reset meanwhile.
class ViewLayer {
public:
    ViewLayer() = default;

    Point anchorPoint() const { return m_anchorPoint; }
    // Dropped while ignoresViewSynchronization().
    void setAnchorPoint(Point p);
    AffineTransform affineTransform() const;
    // Dropped while ignoresViewSynchronization().
    void setAffineTransform(const AffineTransform& t);
    const QMatrix4x4& transform() const { return m_transform; }
    // Always applied.
    void setTransform(const QMatrix4x4& t);

    bool ignoresViewSynchronization() const { return m_ignoresViewSynchronization; }
    void setIgnoresViewSynchronization(bool on) { m_ignoresViewSynchronization = on; }

    // The 2D map from the layer's y-down drawing rectangle of `width` × `height` to the same
    // rectangle transformed about the anchor point: what a painter applies before drawing.
    QTransform paintTransform(double width, double height) const;

    // Called after every change that was applied (the view repaints).
    void setChangeHandler(std::function<void()> handler) { m_changed = std::move(handler); }

private:
    void changed();

    Point m_anchorPoint{0.5, 0.5};
    QMatrix4x4 m_transform;
    bool m_ignoresViewSynchronization = false;
    std::function<void()> m_changed;
};

} // namespace scrivlet
