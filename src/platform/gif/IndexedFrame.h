// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRgb>
#include <QSize>

#include <cstdint>
#include <vector>

namespace scrivlet {

// One picture as a GIF stores it: up to 256 opaque colours and, row after row, the index of each
// pixel's colour.
struct IndexedFrame {
    QSize size;
    std::vector<QRgb> palette;
    std::vector<uint8_t> indices;

    QRgb colourAt(int x, int y) const { return palette[indices[size_t(y) * size.width() + x]]; }
};

} // namespace scrivlet
