// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <vector>

namespace scrivlet {

// One picture as a GIF stores it: up to 256 opaque colours and, row after row, the index of each
// pixel's colour. A frame may cover only part of the GIF's canvas (from `origin`, `size` pixels),
// and one entry may be transparent: pixels of that index leave what the frames before showed.
struct IndexedFrame {
    QPoint origin;
    QSize size;
    std::vector<QRgb> palette;
    std::vector<uint8_t> indices;
    // The palette entry that leaves the pixel below unchanged; -1 when every pixel is drawn.
    int transparentIndex = -1;

    QRgb colourAt(int x, int y) const { return palette[indices[size_t(y) * size.width() + x]]; }
};

} // namespace scrivlet
