// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/drawing/graphics/KeptRaster.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <vector>

class QPainter;

namespace scrivlet {

// Layers that come and go with every drawing (a shadowed fill, a stroke, a mark drawn on its
// own) cost an allocation, page faults and a fill each time when made afresh. A ScratchLayer
// keeps the memory of one layer, for one thread, clear between uses: whoever borrows it clears
// what it inked before handing it back. A layer past the cap (one drawn over a huge image) is
// not worth keeping around and is made afresh.
class ScratchLayer {
public:
    static constexpr qsizetype maxPixels = qsizetype(4) << 20;

    // A clear layer of `size`, on the kept memory when that is free and the size worth keeping.
    // With `target`, only when it paints with the raster engine: another engine might hold on to
    // the pixels it drew.
    QImage lend(QSize size, const QPainter* target = nullptr);
    // Takes back a layer lent above, clearing `inked`, outside which it is clear already.
    void takeBack(QImage& layer, const std::vector<QRect>& inked);

private:
    std::vector<QRgb> m_pixels;
    bool m_lent = false;
};

// The parts of a layer that hold any ink, as runs of 32-pixel tiles: a long stroke's or a mark's
// box is mostly empty.
std::vector<QRect> inkedParts(const QImage& layer);
// Adds the runs of inked tiles of one band of rows, top to bottom (exclusive), of a layer
// `width` pixels wide, as rectangles: `inked` says, tile by tile, whether it holds ink.
void addTileRuns(const std::vector<char>& inked, int tile, int width, int top, int bottom,
                 std::vector<QRect>& parts);
// Copies of the inked parts of a layer whose top-left pixel lies at device `origin`.
std::vector<KeptRaster::Piece> inkedPieces(const QImage& layer, QPoint origin);

} // namespace scrivlet
