// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QTransform>

#include <vector>

namespace scrivlet {

// Pixels a mark drew once and shows again while nothing it depends on has changed: a pen's
// stroke, the blurred shadow of a shape. The owner (the mark) clears it whenever its drawing
// changes; the context that fills it also checks that the device transform (all but a whole
// pixel move), the line width, the colour and the shadow are still those it was made with, so a
// zoom, an export at another scale or a new colour draws afresh.
//
// Kept rasters are bounded twice: one may hold at most maxPixels, and all of them together at
// most budgetBytes; past either, the drawing is simply not kept and is done live every time.
class KeptRaster {
public:
    static constexpr qsizetype maxPixels = qsizetype(4) << 20;
    static constexpr qsizetype budgetBytes = qsizetype(256) << 20;

    // One piece of the raster: premultiplied ARGB pixels and where the top-left one lies on the
    // device, for the device translation the raster was made at.
    struct Piece {
        QImage image;
        QPoint origin;
    };

    // What the pixels were made for. The translation is split into the whole device pixels,
    // which a later use may differ by, and the fraction, which it must match.
    struct Key {
        QTransform linear;
        QPointF fraction;
        double lineWidth = 0;
        QRgb color = 0;
        double blur = 0;
        QPoint shift;
        QRectF userBounds;

        bool operator==(const Key&) const = default;
    };

    KeptRaster() = default;
    ~KeptRaster();
    // A copy of a mark keeps nothing of the original's pixels.
    KeptRaster(const KeptRaster&) {}
    KeptRaster& operator=(const KeptRaster&)
    {
        clear();
        return *this;
    }

    void clear();
    bool isEmpty() const { return !m_filled; }
    // Bytes held by every kept raster together.
    static qsizetype totalBytes();

    // Whether the pixels were made for `key` (the whole-pixel translation `at` aside).
    bool matches(const Key& key) const { return m_filled && key == m_key; }
    const Key& key() const { return m_key; }
    const std::vector<Piece>& pieces() const { return m_pieces; }
    // Where the kept pieces were made: the whole device pixels of the translation then.
    QPoint madeAt() const { return m_madeAt; }

    // Keeps `pieces`, made for `key` at the whole-pixel translation `at`, if the bounds allow;
    // answers whether they were kept. Anything kept before goes either way.
    bool keep(const Key& key, QPoint at, std::vector<Piece> pieces);

    // Whether pixels for `key` are worth keeping: only once the same drawing is asked for a
    // second time. Making pixels to keep costs more than drawing them once, and a mark drawn
    // only once (a first frame, a mark being dragged) should not pay for it.
    bool isWanted(const Key& key);

private:
    Key m_key;
    Key m_asked;
    bool m_wasAsked = false;
    QPoint m_madeAt;
    std::vector<Piece> m_pieces;
    qsizetype m_bytes = 0;
    bool m_filled = false;
};

} // namespace scrivlet
