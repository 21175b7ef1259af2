// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QRegion>

#include <optional>
#include <vector>

class QPainter;

namespace scrivlet {

class GraphicsContext;
class Image;
class Picture;

// The picture of an export drawn under the context's shadow, as DrawingOrder::drawImage would
// draw it, but with the shadow worked out only where it can show.
//
// A shadow is cast under what casts it, so wherever the picture is opaque its own shadow is
// hidden. A 5K capture is 15 million pixels, and blurring them all to show an 8-pixel rim costs
// hundreds of milliseconds; here the bitmap is split into the pixels the picture covers fully
// (drawn without the shadow) and the rest: the margin, partly covered edge pixels and any part of
// the picture that is not opaque, such as a window's rounded corners. Each piece of the rest is
// drawn with the shadow through a clip of its own, so the context blurs a layer only that piece
// and its reach large. A pixel of the shadow depends only on the picture within the blur's
// reach, which each piece's layer holds, and each pixel is drawn once, so the pixels are those
// of one drawing over the whole bitmap: exactly so where the picture is drawn at its own pixels
// or at a power-of-two scale; at another scale Qt's filter steps through each clipped span from
// its own start, and a pixel may come out a level or two away.
//
// Pictures whose transparency is scattered too finely to be worth splitting are drawn in one go.
class FrameShadowDrawing {
public:
    // Pieces beyond which the picture is drawn whole.
    static constexpr int kMaxPieces = 64;

    static void drawImage(GraphicsContext& gc, const Image& image);

    // How a picture about to be drawn through `painter` (in user space, at the origin, at its
    // point size) is split, in device pixels: the pieces that get the shadow, and the pixels
    // it covers opaquely. nullopt when it is drawn whole.
    struct Split {
        std::vector<QRect> shadowed;
        QRegion covered;
    };
    static std::optional<Split> split(const QPainter& painter, const Picture& picture);
};

} // namespace scrivlet
