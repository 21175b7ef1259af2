// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"
#include "platform/formats/image/Picture.h"

namespace scrivlet {

// Picture operations the content and the marks share. Each reads only the picture it is given
// and answers a new one, so any of them may run on a background thread on a copy.

// The mosaic the pixelate marks show: the picture with its edge pixels extended outward, blurred
// by a Gaussian of 0.5 pixels, then cut into cells of 10 × 10 pixels whose edges lie at the
// columns ⌊W/2⌋ + 10k and the rows ⌊H/2⌋ + 10k (rows counted from the top of the bitmap), each
// cell filled with the average of the blurred pixels inside it; cells at the picture's edges
// average only the pixels inside the picture. Same pixel and point size as the input, in
// premultiplied ARGB32. A null picture gives a null picture.
Picture pixelateImage(const Picture& picture);

// Whether the bottom-left point of the picture (y up: the last row of the bitmap) is fully
// transparent: the corner that a window capture leaves clear. On a picture of two pixels per
// point that point is the 2 × 2 block of pixels at the bitmap's bottom-left corner, and every one
// of them must be clear. A null picture is not a window snapshot.
bool isWindowSnapshot(const Picture& picture);

// The picture with every pixel recoloured by `color` in source-atop: opaque pixels take the
// colour, transparent ones stay transparent, partly transparent ones keep their coverage. Same
// pixel and point size as the input.
Picture tintImageWithColor(const Picture& picture, const Color& color);

} // namespace scrivlet
