// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenGeometry.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

RecordScreenGeometry::Drag RecordScreenGeometry::drag(QPointF origin, QPointF point, QSizeF bounds)
{
    // Normalising first lets a drag go in any direction. For example, origin (100,50) and point
    // (40,80) span (40,50) to (100,80), a 60×30 area.
    const QRectF spanned = QRectF(origin, point).normalized();
    const QRectF inView = spanned.intersected(QRectF(QPointF(0, 0), bounds));
    // An empty intersection keeps where the drag is, so the selection does not jump to 0,0.
    const QRectF clipped = inView.isValid() ? inView : QRectF(spanned.topLeft(), QSizeF(0, 0));
    // In the example, growing by the 5-point outset gives 70×40 at (35,45). That area is 2800, not
    // above 3000, so the control does not follow yet.
    const QRectF grown =
        clipped.adjusted(-kSelectionOutset, -kSelectionOutset, kSelectionOutset, kSelectionOutset);
    Drag result;
    // Flooring left and top and ceiling right and bottom makes the whole-point frame contain the
    // grown rectangle. For example, a left of 34.6 becomes 34 and a right of 105.2 becomes 106.
    const int left = int(std::floor(grown.left()));
    const int top = int(std::floor(grown.top()));
    const int right = int(std::ceil(grown.right()));
    const int bottom = int(std::ceil(grown.bottom()));
    result.selectionViewFrame = QRect(left, top, right - left, bottom - top);
    result.controlFollows = grown.width() * grown.height() > kControlFollowsDragArea;
    return result;
}

QRect RecordScreenGeometry::selectionFrame(QRect selectionViewFrame)
{
    // This undoes the outset that drag added, so the frame returned here is the selection itself.
    const int outset = int(kSelectionOutset);
    return selectionViewFrame.adjusted(outset, outset, -outset, -outset);
}

bool RecordScreenGeometry::rectIsRecordableSize(QRectF selection)
{
    return selection.width() + selection.height() > 2.0;
}

QRect RecordScreenGeometry::controlViewFrameForSelectionFrame(QRect frame, QSizeF bounds)
{
    const double width = kControlSize.width();
    const double height = kControlSize.height();
    // Both values are rounded to whole points. The control is centred on the frame and may hang
    // past either side of the view.
    const double centredX = std::round(frame.x() + (frame.width() - width) / 2);
    const double middleY = std::round(frame.y() + (frame.height() - height) / 2);
    const auto at = [&](double x, double y) {
        return QRect(int(x), int(y), int(width), int(height));
    };
    // Below and above keep the centre whatever x becomes: the control may hang over a side.
    const double below = frame.y() + frame.height() + kControlGap;
    // The sides are tried in a fixed order: below, above, right, then left. The first one that
    // fits inside `bounds` wins.
    if (below + height <= bounds.height())
        return at(centredX, below);
    const double above = frame.y() - kControlGap - height;
    if (above >= 0)
        return at(centredX, above);
    const double right = frame.x() + frame.width() + kControlGap;
    if (right + width <= bounds.width())
        return at(right, middleY);
    const double left = frame.x() - width - kControlGap;
    if (left >= 0)
        return at(left, middleY);
    // When no side fits, the empty QRect tells the caller the control has no place.
    return {};
}

PixelDensity RecordScreenGeometry::pixelDensity(QSizeF selection, double scale)
{
    PixelDensity density;
    // For example, 100.7×50.4 points at scale 1.5 truncates to 100×50 points. The pixels are then
    // worked out from those truncated points, giving 150×75.
    density.widthPoints = qint64(std::trunc(selection.width()));
    density.heightPoints = qint64(std::trunc(selection.height()));
    density.widthPixels = qint64(std::trunc(double(density.widthPoints) * scale));
    density.heightPixels = qint64(std::trunc(double(density.heightPoints) * scale));
    return density;
}

QRect RecordScreenGeometry::capturePixels(QRectF selection, QPoint screenOrigin, QSize screenPixels,
                                          double scale)
{
    // Pixels are taken outward from the scaled edges. For example, left 10 and right 10.3 at scale
    // 1 become 10 and 11, a width of 1.
    const int left = int(std::floor(selection.left() * scale));
    const int top = int(std::floor(selection.top() * scale));
    const int right = int(std::ceil(selection.right() * scale));
    const int bottom = int(std::ceil(selection.bottom() * scale));
    QRect pixels =
        QRect(left, top, right - left, bottom - top).intersected(QRect(QPoint(0, 0), screenPixels));
    // Grown to the right and down, or left and up where the screen ends.
    const auto pad = [](int start, int length, int limit) {
        // On a screen at least 2 pixels wide, a 1-pixel width starting at 10 becomes (10, 2). If
        // it starts at the last pixel, W−1, the clamp moves it to W−2, so it grows left instead.
        const int wanted = std::min(kMinCapturePixels, limit);
        if (length >= wanted)
            return std::pair(start, length);
        return std::pair(std::clamp(start, 0, limit - wanted), wanted);
    };
    // When the selection misses the screen entirely, the intersection is invalid. The clamped
    // unscaled edge then gives the start, and the length becomes 0 before padding.
    const auto [x, w] =
        pad(pixels.isValid() ? pixels.x() : std::clamp(left, 0, screenPixels.width()),
            std::max(0, pixels.width()), screenPixels.width());
    const auto [y, h] =
        pad(pixels.isValid() ? pixels.y() : std::clamp(top, 0, screenPixels.height()),
            std::max(0, pixels.height()), screenPixels.height());
    // Adding the screen's origin moves the result from screen-local pixels into root-window
    // pixels.
    return QRect(screenOrigin.x() + x, screenOrigin.y() + y, w, h);
}

} // namespace scrivlet
