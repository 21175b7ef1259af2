// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/KeptRaster.h"

#include <atomic>

namespace scrivlet {

namespace {

// Bytes held by every KeptRaster together, four per pixel; keep adds to it and clear gives each
// share back, so the budget spans all instances.
std::atomic<qsizetype> keptBytes{0};

} // namespace

KeptRaster::~KeptRaster()
{
    clear();
}

void KeptRaster::clear()
{
    // Returns this raster's share before zeroing it, so a second clear leaves the shared count
    // alone.
    keptBytes -= m_bytes;
    m_bytes = 0;
    m_pieces.clear();
    m_filled = false;
    // After a clear, isWanted answers false once more for any key.
    m_wasAsked = false;
}

bool KeptRaster::isWanted(const Key& key)
{
    if (m_wasAsked && m_asked == key)
        return true;
    m_asked = key;
    m_wasAsked = true;
    return false;
}

qsizetype KeptRaster::totalBytes()
{
    return keptBytes.load();
}

bool KeptRaster::keep(const Key& key, QPoint at, std::vector<Piece> pieces)
{
    // Whatever was kept goes even if the new pieces are refused; the key still counts as asked.
    clear();
    m_asked = key;
    m_wasAsked = true;
    qsizetype pixels = 0;
    for (const Piece& p : pieces)
        pixels += qsizetype(p.image.width()) * p.image.height();
    // One 1000×500 piece: 500,000 pixels, 2,000,000 bytes.
    const qsizetype bytes = pixels * 4;
    if (pixels > maxPixels || keptBytes.load() + bytes > budgetBytes)
        return false;
    keptBytes += bytes;
    m_bytes = bytes;
    m_key = key;
    m_madeAt = at;
    m_pieces = std::move(pieces);
    m_filled = true;
    return true;
}

} // namespace scrivlet
