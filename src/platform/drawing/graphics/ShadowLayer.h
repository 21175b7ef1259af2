// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QRect>

#include <vector>

class QImage;

namespace scrivlet {

// The largest blur, in device pixels, a shadow is drawn with. Shadows of marks blur by a few
// pixels; the cap keeps a blur read from a damaged document from asking for a layer, and a
// kernel, of unbounded size.
inline constexpr double maxShadowBlurRadius = 128;

// How far, in device pixels, a shadow with this blur spreads beyond the drawing that casts it.
int shadowBlurMargin(double blurRadius);

// Turns a layer holding a drawing (ARGB32 premultiplied, device pixels) into that drawing's
// shadow, in place: the alpha is blurred with a Gaussian of sigma blurRadius / 2 and each pixel
// becomes the shadow colour at the colour's alpha times the blurred alpha. The blur works in
// integers, so the result is the same on every machine and symmetric shapes stay symmetric.
// Returns rectangles of the layer, in its pixels, outside which every pixel is clear: the parts
// worth compositing. Most layers are mostly empty, and only the parts the blur can reach from
// the drawing are worked on.
std::vector<QRect> renderShadowLayer(QImage& layer, double blurRadius, const Color& color);

} // namespace scrivlet
