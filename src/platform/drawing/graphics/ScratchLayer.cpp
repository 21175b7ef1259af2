// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/ScratchLayer.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cstddef>

namespace scrivlet {

QImage ScratchLayer::lend(QSize size, const QPainter* target)
{
    // The pixel count is taken in qsizetype so that width times height cannot overflow int before
    // it is checked against maxPixels.
    const qsizetype count = qsizetype(size.width()) * size.height();
    const QPaintEngine* engine = target ? target->paintEngine() : nullptr;
    const bool foreign = target && (!engine || engine->type() != QPaintEngine::Raster);
    // When the kept memory is already lent, the size is too large, or the painter's engine is not
    // raster, a freshly allocated, cleared image is returned instead. takeBack later ignores it
    // because its bits are not the kept memory.
    if (m_lent || count > maxPixels || foreign) {
        QImage fresh(size, QImage::Format_ARGB32_Premultiplied);
        fresh.fill(Qt::transparent);
        return fresh;
    }
    // The buffer only grows, and grown pixels start at zero. The pixels already there are clear
    // because takeBack clears whatever the last borrower inked.
    if (m_pixels.size() < size_t(count))
        m_pixels.resize(size_t(count), 0);
    m_lent = true;
    // The image wraps m_pixels without copying, with a stride of four bytes per pixel. m_pixels is
    // only resized while nothing is lent, so the wrapped pointer stays valid.
    return {reinterpret_cast<uchar*>(m_pixels.data()), size.width(), size.height(),
            qsizetype(size.width()) * 4, QImage::Format_ARGB32_Premultiplied};
}

void ScratchLayer::takeBack(QImage& layer, const std::vector<QRect>& inked)
{
    // Comparing bits tells the kept memory apart from fresh layers, which are left alone.
    if (!m_lent || layer.constBits() != reinterpret_cast<const uchar*>(m_pixels.data()))
        return;
    for (const QRect& r : inked) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
            std::fill(row + r.left(), row + r.left() + r.width(), 0u);
        }
    }
    m_lent = false;
}

namespace {

constexpr int tile = 32;

// Whether any of a tile-wide run of pixels holds anything: an OR over a count the compiler knows,
// which it turns into vector instructions.
bool anyInk(const QRgb* pixels)
{
    QRgb any = 0;
    for (int i = 0; i < tile; ++i)
        any |= pixels[i];
    return any != 0;
}

} // namespace

std::vector<QRect> inkedParts(const QImage& layer)
{
    std::vector<QRect> parts;
    const int columns = (layer.width() + tile - 1) / tile;
    std::vector<char> inked(static_cast<size_t>(columns), 0);
    for (int y0 = 0; y0 < layer.height(); y0 += tile) {
        const int y1 = std::min(layer.height(), y0 + tile);
        std::fill(inked.begin(), inked.end(), 0);
        const int width = layer.width();
        // Only full tiles go through the vectorised check. For width 70, tiles 0 and 1 use anyInk,
        // and pixels 64..69 are tested one by one into tile 2.
        const int whole = width / tile; // tiles a full tile wide
        for (int y = y0; y < y1; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
            for (int tx = 0; tx < whole; ++tx)
                if (!inked[size_t(tx)] && anyInk(row + ptrdiff_t(tx) * tile))
                    inked[size_t(tx)] = 1;
            for (int x = whole * tile; x < width; ++x)
                if (row[x])
                    inked[size_t(x / tile)] = 1;
        }
        addTileRuns(inked, tile, layer.width(), y0, y1, parts);
    }
    return parts;
}

void addTileRuns(const std::vector<char>& inked, int tile, int width, int top, int bottom,
                 std::vector<QRect>& parts)
{
    const int columns = int(inked.size());
    for (int tx = 0; tx < columns;) {
        if (!inked[size_t(tx)]) {
            ++tx;
            continue;
        }
        const int first = tx;
        while (tx < columns && inked[size_t(tx)])
            ++tx;
        // The last run is clipped to the layer. A run ending at tile 3 of a 70-wide layer ends at
        // min(70, 96) = 70.
        parts.emplace_back(first * tile, top, std::min(width, tx * tile) - first * tile,
                           bottom - top);
    }
}

std::vector<KeptRaster::Piece> inkedPieces(const QImage& layer, QPoint origin)
{
    std::vector<KeptRaster::Piece> pieces;
    // Each piece is a copy, so the pieces stay valid after the layer is cleared and handed back.
    for (const QRect& part : inkedParts(layer))
        pieces.push_back({layer.copy(part), origin + part.topLeft()});
    return pieces;
}

} // namespace scrivlet
