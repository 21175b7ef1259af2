// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace scrivlet {

// Finds what a frame of an animation changes on the picture shown so far, so that a GIF frame
// need only hold the changed rectangle, with the pixels inside it that did not change left
// transparent. Screen recordings are mostly still between frames: a moving pointer, a line being
// typed.
//
// Each pixel is compared with the colour last written there, not with the frame before, so that
// a slow fade still shows once it has moved far enough. A pixel within kTolerance levels of that
// colour on every channel counts as unchanged: a decoded movie shimmers by a level or two where
// nothing moved, and rewriting those pixels would cost size and time for no visible gain.
//
// The first frame is always whole and opaque. Feed the frames in order; not thread-safe.
class FrameDifference {
public:
    static constexpr int kTolerance = 3;

    struct Change {
        // Where the changed pixels are, on the whole frame; empty when nothing changed.
        QRect area;
        // The new colours of `area`, 8-bit RGBX. Null when nothing changed.
        QImage pixels;
        // Row after row, one entry per pixel of `area`: 1 where the pixel changed, 0 where it
        // stays as shown. Empty for the first frame, where every pixel is written.
        std::vector<uint8_t> changed;
    };

    // The change `frame` (8-bit RGBX, the size of every frame) makes, remembering its colours
    // as written.
    Change next(const QImage& frame);

private:
    QImage m_shown;
};

} // namespace scrivlet
