// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/base/geometry/Size.h"
#include "platform/formats/image/Picture.h"

#include <QSize>

#include <optional>

namespace scrivlet {

class Image;

// Draws a document into the bitmap that its exported file holds: the picture with its drop
// shadow and the marks, or (for a recording's overlay) the marks alone on a clear background.
//
// The bitmap-size rule. With s the export scale (the picture's pixels per inch over 72 when the
// setting "kDisableAutoScalingKey" is on, else 1) and m the shadow margin (4·s pixels with a
// shadow, else 0), a picture of w × h points becomes a bitmap of trunc(2m + s·w) ×
// trunc(2m + s·h) pixels whose point size is still w × h. The drawing is scaled by s and moved
// 4 points in from the bottom-left, so the margin is the same on all four sides, and the
// picture casts a black shadow blurred by 4·s device pixels: 90 % strong when the document has
// a highlight of either kind, else 70 %. The shadow is cleared before the marks, which cast only
// their own.
//
// The sizes are worked out in double precision: narrowed to single precision first, 300 dpi
// times 480 points gave 1999.9999 rows, one row short of the picture.
//
// A bitmap of more than Picture::kMaxPixels pixels, or wider or taller than 20,000, is refused,
// not allocated: such a size can only come from a damaged or hostile file's point size, density
// or scale.
class ExportRenderer {
public:
    static constexpr int kMaxSide = 20000;
    // The frame shadow in points (the margin in pixels is this times the scale).
    static constexpr double kShadowMargin = 4;

    struct Layout {
        double scale = 1;
        // In pixels.
        double margin = 0;
        QSize pixels;
        Size pointSize;
    };

    // The layout of `image`'s export, or nullopt when the bitmap would be empty or too large.
    static std::optional<Layout> layout(const Image& image, bool disableAutoScaling);

    // The alpha of the frame shadow for a document with `graphics`.
    static double frameShadowAlpha(const GraphicList& graphics);

    // The exported bitmap (premultiplied ARGB, clear where nothing was drawn) with the point
    // size (w, h); with `withImage` false the marks alone. nullopt when layout() refuses the size
    // or the memory for the bitmap cannot be had.
    static std::optional<Picture> render(Image& image, const GraphicList& graphics, bool withImage,
                                         bool disableAutoScaling);
};

} // namespace scrivlet
