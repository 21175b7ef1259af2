// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/PixelDensity.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace scrivlet {

// The measures of a recording's selection: where the drag puts the selection and the control,
// whether a selection can be recorded, and what the movie is told of its density. Coordinates
// are a selection view's, in points, y growing downward (the view covers its screen exactly).
class RecordScreenGeometry {
public:
    // The selection's frame is the selection grown by this on every side.
    static constexpr double kSelectionOutset = 5.0;
    static constexpr QSizeF kControlSize{180.0, 34.0};
    static constexpr double kControlGap = 10.0;
    // While the grown selection's area is at most this, the control waits for the mouse-up.
    static constexpr double kControlFollowsDragArea = 3000.0;
    // The smallest movie side the encoder takes; smaller captures are padded to it.
    static constexpr int kMinCapturePixels = 2;

    struct Drag {
        // The selection view's frame: the selection grown by the outset, in whole points.
        QRect selectionViewFrame;
        // Whether the control follows the drag (else it has no frame until the mouse-up).
        bool controlFollows = false;
    };

    // The selection of a drag from `origin` to `point` in a view of `bounds`.
    static Drag drag(QPointF origin, QPointF point, QSizeF bounds);
    // The selection a selection view's frame stands for.
    static QRect selectionFrame(QRect selectionViewFrame);
    // Whether a selection is large enough to record: width plus height above 2 points.
    static bool rectIsRecordableSize(QRectF selection);
    // Where the control goes beside a selection view's frame in a view of `bounds`: below, above,
    // right or left of it, the first that fits; an empty rectangle when none does.
    static QRect controlViewFrameForSelectionFrame(QRect frame, QSizeF bounds);

    // The density stored with a movie of `selection` (points) on a screen of `scale` pixels per
    // point: the points truncated, and the pixels computed from the truncated points.
    static PixelDensity pixelDensity(QSizeF selection, double scale);
    // The screen pixels a selection covers: `selection` in points on a screen whose first pixel
    // is `screenOrigin` (root-window pixels) and that is `screenPixels` large, at `scale` pixels
    // per point. Whole pixels outward, within the screen, and padded to the encoder's smallest
    // size when smaller.
    static QRect capturePixels(QRectF selection, QPoint screenOrigin, QSize screenPixels,
                               double scale);
};

} // namespace scrivlet
