// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/gif/IndexedFrame.h"

#include <QImage>
#include <QString>

#include <optional>

namespace scrivlet {

// Reduces one picture to the best palette of at most 256 colours for it alone, with dithering,
// through libimagequant. Whole pictures are taken as opaque: one with transparency is first laid
// over black, as a GIF frame with no transparent colour shows it. The changed part of a frame
// (FrameDifference) keeps its transparent pixels: they share one palette entry, the frame's
// transparent index, and the colours are chosen for the changed pixels alone.
//
// The quality asked for is 90 to 100. A picture too colourful to reach 90 (a photograph, a
// gradient) still gets its best palette rather than no frame at all: a GIF of a film must not
// fail because one frame is hard.
//
// Stateless; quantize() may run on several threads at once.
class FrameQuantizer {
public:
    static constexpr int kMinimumQuality = 90;
    static constexpr int kTargetQuality = 100;

    // The indexed picture, or nullopt with `failure` set to why.
    static std::optional<IndexedFrame> quantize(const QImage& picture, QString* failure = nullptr);

    // `pixels` (8-bit RGBA, each pixel opaque or fully transparent) indexed with a transparent
    // entry when any pixel is transparent; or nullopt with `failure` set to why.
    static std::optional<IndexedFrame> quantizeChange(const QImage& pixels,
                                                      QString* failure = nullptr);

    // `picture` as 8-bit RGBX, laid over black if it has transparency.
    static QImage opaqueRgbx(const QImage& picture);

private:
    static std::optional<IndexedFrame> quantizeRgba(const QImage& rgba, QString* failure);
};

} // namespace scrivlet
