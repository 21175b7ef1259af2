// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/gif/IndexedFrame.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace scrivlet {

// Reduces one picture to a palette of at most 256 colours for it alone, with dithering, through
// libimagequant. Whole pictures are taken as opaque: one with transparency is first laid
// over black, as a GIF frame with no transparent colour shows it. For the changed part of a frame
// (FrameDifference), the colours are chosen for the changed pixels alone and the pixels that stay
// share one more entry, the frame's transparent index.
//
// The quality asked for is 90 to 100. A picture too colourful to reach 90 (a photograph, a
// gradient) still gets its best palette rather than no frame at all: a GIF of a film must not
// fail because one frame is hard.
//
// Stateless; its functions may run on several threads at once.
class FrameQuantizer {
public:
    static constexpr int kMinimumQuality = 90;
    static constexpr int kTargetQuality = 100;

    // How long to search for a palette.
    enum class Effort {
        // The best palette: for still pictures and small changes, which stay on screen and cost
        // little.
        Thorough,
        // Half the time for a palette a little less close: for changes over much of the frame,
        // full motion, where a frame is soon replaced.
        Quick,
    };

    // The indexed picture, or nullopt with `failure` set to why.
    static std::optional<IndexedFrame> quantize(const QImage& picture, QString* failure = nullptr);

    // `pixels` (8-bit RGBX) indexed, the pixels whose `changed` entry is 0 (one per pixel, row
    // after row) given a transparent entry of their own; or nullopt with `failure` set to why.
    static std::optional<IndexedFrame> quantizeChange(const QImage& pixels,
                                                      const std::vector<uint8_t>& changed,
                                                      Effort effort, QString* failure = nullptr);

    // `picture` as 8-bit RGBX, laid over black if it has transparency.
    static QImage opaqueRgbx(const QImage& picture);

private:
    // `rgbx` (8-bit RGBX) indexed in at most 256 colours, or 255 when an `importance` (one weight
    // per pixel) is given.
    static std::optional<IndexedFrame> quantizePixels(const QImage& rgbx,
                                                      std::vector<uint8_t> importance,
                                                      Effort effort, QString* failure);
};

} // namespace scrivlet
