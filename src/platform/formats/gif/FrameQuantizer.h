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
// (FrameDifference), the pixels that stay share one more entry, the frame's transparent index;
// the colours are chosen for the changed pixels alone when the change is small (Thorough), for
// the whole rectangle in full motion (Quick).
//
// The quality aimed at is 100, with no minimum: a picture too colourful for any palette to come
// close (a photograph, a gradient) still gets its best palette rather than no frame at all: a GIF
// of a film must not fail because one frame is hard.
//
// Stateless; its functions may run on several threads at once.
class FrameQuantizer {
public:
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
    // `rgbx` (8-bit RGBX) indexed in at most `colours` colours, weighing each pixel by its entry
    // of `importance` when one is given (one per pixel).
    static std::optional<IndexedFrame> quantizePixels(const QImage& rgbx,
                                                      std::vector<uint8_t> importance, int colours,
                                                      Effort effort, QString* failure);
};

} // namespace scrivlet
