// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/ShadowLayer.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace scrivlet {

namespace {

// Kernel weights are fixed-point with the centre at 4096: fine enough that a blurred edge falls
// off smoothly, small enough that every sum below stays exact (see blurColumns).
constexpr double kernelOne = 4096;

// Layers of marks are mostly empty: an outline, a thin arrow. The layer is worked on in square
// tiles so that the blur, the tint and the compositing skip the ones the shadow cannot reach.
constexpr int tileSize = 16;

double sanitizedBlur(double blurRadius)
{
    if (!(blurRadius > 0)) // also catches NaN
        return 0;
    return std::min(blurRadius, maxShadowBlurRadius);
}

// Weights for offsets 0..R of a Gaussian with sigma blurRadius / 2, cut at three sigma and where
// a weight rounds to nothing. Empty when there is no blur.
std::vector<uint32_t> halfKernel(double blurRadius)
{
    const double sigma = sanitizedBlur(blurRadius) / 2;
    if (sigma <= 0)
        return {};
    const int reach = int(std::ceil(3 * sigma));
    std::vector<uint32_t> weights;
    for (int k = 0; k <= reach; ++k) {
        const auto w =
            uint32_t(std::lround(std::exp(-double(k * k) / (2 * sigma * sigma)) * kernelOne));
        if (w == 0)
            break;
        weights.push_back(w);
    }
    if (weights.size() < 2)
        return {};
    return weights;
}

int channel255(double v)
{
    return int(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255));
}

// The pixels of one tile that hold alpha, if any; edges inclusive.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;

    bool isEmpty() const { return right < left; }
    void add(int x0, int x1, int y)
    {
        if (isEmpty()) {
            *this = {x0, y, x1, y};
            return;
        }
        left = std::min(left, x0);
        right = std::max(right, x1);
        bottom = y;
    }
};

// What one tile holds before the blur, and which passes it takes part in.
struct Tile {
    InkBox ink;
    bool dirty = false;  // some pixel is not 0, maybe only in colour
    bool across = false; // the horizontal pass can give something other than zero here
    bool shown = false;  // the shadow can have alpha here
    bool needed = false; // the vertical pass reads the horizontal pass's result here
};

// Buffers kept between layers: a shadow is drawn for every shadowed fill and stroke, and
// allocating them each time costs more than the blur of a small layer.
struct Scratch {
    std::vector<Tile> tiles;
    std::vector<uint16_t> line; // one row of alpha with zeros on either side
    std::vector<uint32_t> ring; // horizontal sums for the bands the vertical pass reads
    std::vector<uint16_t> weights;
};

// The passes work on whole tile widths, a count the compiler knows, over buffers padded to
// them; that is what lets it vectorise the loops below at -O2.
using Chunk = std::array<uint32_t, tileSize>;

// With 256-bit vectors the vertical pass does twice the work per instruction, so the two chunk
// functions get a copy for processors that have them, picked when the program loads; the sums
// are exact integers, so both copies give the same pixels.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) &&                              \
    !defined(SCRIVLET_NO_TARGET_CLONES)
#define SCRIVLET_VECTOR_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define SCRIVLET_VECTOR_CLONES
#endif

// Horizontal sums of one tile-wide piece of a row; alpha points at its first pixel and has
// `reach` readable values on either side. At most 255 times the kernel's sum, which is below
// 700 thousand even at the largest blur, so 32 bits hold it.
SCRIVLET_VECTOR_CLONES void blurChunkAcross(const uint16_t* __restrict alpha,
                                            uint32_t* __restrict out, const uint16_t* weights,
                                            int reach)
{
    Chunk sums;
    for (int i = 0; i < tileSize; ++i)
        sums[size_t(i)] = uint32_t(alpha[i]) * weights[0];
    for (int k = 1; k <= reach; ++k) {
        const uint32_t w = weights[k];
        for (int i = 0; i < tileSize; ++i)
            sums[size_t(i)] += uint32_t(uint16_t(alpha[i - k] + alpha[i + k])) * w;
    }
    std::copy(sums.begin(), sums.end(), out);
}

// Vertical sums of one tile-wide piece of a row, rounded to alpha. rows[k] is the horizontal
// result k rows up (negative k) or down, null outside the layer. Every product and sum is an
// integer below 2^53 (255 times the kernel's sum squared), which a double holds exactly, so the
// order of additions cannot change the result.
SCRIVLET_VECTOR_CLONES void blurChunkDown(const uint32_t* const* rows, int offset,
                                          const uint16_t* weights, int reach, double divisor,
                                          uint8_t* __restrict out)
{
    std::array<double, tileSize> sums{};
    const double w0 = weights[0];
    const auto* centre = reinterpret_cast<const int32_t*>(rows[0] + offset);
    for (int i = 0; i < tileSize; ++i)
        sums[size_t(i)] = double(centre[i]) * w0;
    for (int k = 1; k <= reach; ++k) {
        const double w = weights[k];
        const uint32_t* up = rows[-k];
        const uint32_t* down = rows[k];
        if (up && down) {
            up += offset;
            down += offset;
            // Twice the largest horizontal sum still fits a signed 32-bit integer.
            for (int i = 0; i < tileSize; ++i)
                sums[size_t(i)] += double(int32_t(up[i] + down[i])) * w;
        } else if (up || down) {
            const auto* one = reinterpret_cast<const int32_t*>((up ? up : down) + offset);
            for (int i = 0; i < tileSize; ++i)
                sums[size_t(i)] += double(one[i]) * w;
        }
    }
    // Rounded to nearest by flooring (n + d/2) / d. The quotient of two integers below 2^53 with
    // d below 2^40 is at least 1/d, about 2^-40, away from any whole number it is not, while the
    // rounding of a division below 256 moves it by at most 2^-46: it never crosses one, and the
    // truncation is exact.
    const double half = std::floor(divisor / 2);
    for (int i = 0; i < tileSize; ++i)
        out[i] = uint8_t(std::min(int32_t((sums[size_t(i)] + half) / divisor), 255));
}

// Everything set in any of a tile-wide piece of a row, in a loop the compiler vectorises.
QRgb orOfChunk(const QRgb* pixels)
{
    QRgb any = 0;
    for (int i = 0; i < tileSize; ++i)
        any |= pixels[i];
    return any;
}

QRgb orOf(const QRgb* pixels, int count)
{
    QRgb any = 0;
    for (int i = 0; i < count; ++i)
        any |= pixels[i];
    return any;
}

// The blur of one layer: a separable Gaussian with zero outside the layer, in integers, so the
// result does not depend on the order of additions and is mirror-symmetric for symmetric input.
class TiledBlur {
public:
    TiledBlur(QImage& layer, const std::vector<uint32_t>& half, Scratch& scratch)
        : m_layer(layer), m_width(layer.width()), m_height(layer.height()),
          m_reach(int(half.size()) - 1), m_spread((m_reach + tileSize - 1) / tileSize),
          m_columns((m_width + tileSize - 1) / tileSize),
          m_rows((m_height + tileSize - 1) / tileSize), m_stride(size_t(m_columns) * tileSize),
          m_s(scratch)
    {
        uint64_t total = half[0];
        for (int k = 1; k <= m_reach; ++k)
            total += 2 * uint64_t(half[size_t(k)]);
        m_divisor = double(total * total);
        m_s.weights.assign(half.begin(), half.end());
        m_s.tiles.assign(size_t(m_columns) * size_t(m_rows), Tile{});
        m_s.line.assign(m_stride + 2 * size_t(m_reach), 0);
        m_s.ring.resize(size_t(2 * m_spread + 1) * tileSize * m_stride);
    }

    std::vector<QRect> run(const std::array<QRgb, 256>& tint);

private:
    Tile& tile(int tx, int ty) { return m_s.tiles[size_t(ty) * size_t(m_columns) + size_t(tx)]; }
    int bandEnd(int ty) const { return std::min(m_height, (ty + 1) * tileSize); }
    uint32_t* ringRow(int y)
    {
        const int slot = (y / tileSize) % (2 * m_spread + 1);
        return &m_s.ring[(size_t(slot) * tileSize + size_t(y % tileSize)) * m_stride];
    }

    void scan();
    void markReach();
    bool reaches(int tx, int ty, int spreadX, int spreadY, int reachX, int reachY);
    void blurRows(int ty);
    void blurRowAcross(int y, int xs, int xe);
    void blurColumns(int ty, const std::array<QRgb, 256>& tint);
    void addRects(int ty, std::vector<QRect>& rects);

    // Calls fn(first, end) for each run of tiles in band ty that `pick` selects, in tiles.
    template <typename Pick, typename Fn> void forEachRun(int ty, Pick pick, Fn fn)
    {
        for (int tx = 0; tx < m_columns;) {
            if (!pick(tile(tx, ty))) {
                ++tx;
                continue;
            }
            const int first = tx;
            while (tx < m_columns && pick(tile(tx, ty)))
                ++tx;
            fn(first, tx);
        }
    }

    QImage& m_layer;
    int m_width;
    int m_height;
    int m_reach;
    int m_spread; // the reach in whole tiles, rounded up
    int m_columns;
    int m_rows;
    size_t m_stride; // of a row in the ring, whole tiles
    double m_divisor = 1;
    Scratch& m_s;
};

std::vector<QRect> TiledBlur::run(const std::array<QRgb, 256>& tint)
{
    scan();
    markReach();
    // Each band's horizontal pass runs `spread` bands ahead of its vertical pass, which writes
    // the band's result into the layer once no horizontal pass reads those pixels any more.
    std::vector<QRect> rects;
    for (int ty = 0; ty < m_rows + m_spread; ++ty) {
        if (ty < m_rows)
            blurRows(ty);
        if (const int done = ty - m_spread; done >= 0) {
            blurColumns(done, tint);
            addRects(done, rects);
        }
    }
    return rects;
}

void TiledBlur::scan()
{
    for (int y = 0; y < m_height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_layer.constScanLine(y));
        for (int tx = 0; tx < m_columns; ++tx) {
            const int x0 = tx * tileSize;
            const int x1 = std::min(m_width, x0 + tileSize);
            const QRgb any = x1 - x0 == tileSize ? orOfChunk(row + x0) : orOf(row + x0, x1 - x0);
            if (any == 0)
                continue;
            Tile& t = tile(tx, y / tileSize);
            t.dirty = true;
            if (qAlpha(any) == 0)
                continue;
            int first = x0;
            while (qAlpha(row[first]) == 0)
                ++first;
            int last = x1 - 1;
            while (qAlpha(row[last]) == 0)
                --last;
            t.ink.add(first, last, y);
        }
    }
}

// Whether the ink of a tile within spreadX, spreadY tiles of (tx, ty), grown by reachX, reachY
// pixels, overlaps that tile.
bool TiledBlur::reaches(int tx, int ty, int spreadX, int spreadY, int reachX, int reachY)
{
    const int left = tx * tileSize;
    const int top = ty * tileSize;
    for (int y = std::max(0, ty - spreadY); y <= std::min(m_rows - 1, ty + spreadY); ++y) {
        for (int x = std::max(0, tx - spreadX); x <= std::min(m_columns - 1, tx + spreadX); ++x) {
            const InkBox& ink = tile(x, y).ink;
            if (!ink.isEmpty() && ink.left - reachX < left + tileSize &&
                ink.right + reachX >= left && ink.top - reachY < top + tileSize &&
                ink.bottom + reachY >= top)
                return true;
        }
    }
    return false;
}

void TiledBlur::markReach()
{
    for (int ty = 0; ty < m_rows; ++ty) {
        for (int tx = 0; tx < m_columns; ++tx) {
            Tile& t = tile(tx, ty);
            t.across = reaches(tx, ty, m_spread, 0, m_reach, 0);
            t.shown = reaches(tx, ty, m_spread, m_spread, m_reach, m_reach);
        }
    }
    // The vertical pass of a shown tile reads `reach` rows above and below it.
    for (int ty = 0; ty < m_rows; ++ty) {
        for (int tx = 0; tx < m_columns; ++tx) {
            for (int y = std::max(0, ty - m_spread); y <= std::min(m_rows - 1, ty + m_spread);
                 ++y) {
                const bool overlaps = y * tileSize - m_reach < (ty + 1) * tileSize &&
                                      bandEnd(y) - 1 + m_reach >= ty * tileSize;
                if (overlaps && tile(tx, y).shown) {
                    tile(tx, ty).needed = true;
                    break;
                }
            }
        }
    }
}

void TiledBlur::blurRows(int ty)
{
    const int y0 = ty * tileSize;
    const int y1 = bandEnd(ty);
    forEachRun(
        ty, [](const Tile& t) { return t.needed && t.across; },
        [&](int first, int end) {
            for (int y = y0; y < y1; ++y)
                blurRowAcross(y, first * tileSize, end * tileSize);
        });
    // Tiles the vertical pass reads but no alpha reaches: their slot in the ring still holds an
    // older band.
    forEachRun(
        ty, [](const Tile& t) { return t.needed && !t.across; },
        [&](int first, int end) {
            for (int y = y0; y < y1; ++y)
                std::fill(ringRow(y) + ptrdiff_t(first) * tileSize,
                          ringRow(y) + ptrdiff_t(end) * tileSize, 0u);
        });
}

void TiledBlur::blurRowAcross(int y, int xs, int xe)
{
    const auto* src = reinterpret_cast<const QRgb*>(m_layer.constScanLine(y));
    // alpha[x] for x in [-reach, stride + reach); only what this run reads is refreshed, the
    // padding outside the layer stays zero.
    uint16_t* alpha = m_s.line.data() + m_reach;
    for (int x = std::max(0, xs - m_reach); x < std::min(m_width, xe + m_reach); ++x)
        alpha[x] = uint16_t(qAlpha(src[x]));
    uint32_t* out = ringRow(y);
    for (int x = xs; x < xe; x += tileSize)
        blurChunkAcross(alpha + x, out + x, m_s.weights.data(), m_reach);
}

void TiledBlur::blurColumns(int ty, const std::array<QRgb, 256>& tint)
{
    const int y0 = ty * tileSize;
    const int y1 = bandEnd(ty);
    // The horizontal rows from `reach` above to `reach` below the current one.
    std::vector<const uint32_t*> window(size_t(2 * m_reach + 1));
    const uint32_t** rows = window.data() + m_reach;
    std::array<uint8_t, tileSize> alpha{};
    forEachRun(
        ty, [](const Tile& t) { return t.shown; },
        [&](int first, int end) {
            for (int y = y0; y < y1; ++y) {
                for (int k = -m_reach; k <= m_reach; ++k)
                    rows[k] = (y + k >= 0 && y + k < m_height) ? ringRow(y + k) : nullptr;
                auto* out = reinterpret_cast<QRgb*>(m_layer.scanLine(y));
                for (int tx = first; tx < end; ++tx) {
                    const int x0 = tx * tileSize;
                    blurChunkDown(rows, x0, m_s.weights.data(), m_reach, m_divisor, alpha.data());
                    const int n = std::min(tileSize, m_width - x0);
                    for (int i = 0; i < n; ++i)
                        out[x0 + i] = tint[alpha[size_t(i)]];
                }
            }
        });
    // Colour the blur cannot reach, from a drawing that left colour without alpha.
    forEachRun(
        ty, [](const Tile& t) { return t.dirty && !t.shown; },
        [&](int first, int end) {
            const int xe = std::min(m_width, end * tileSize);
            for (int y = y0; y < y1; ++y) {
                auto* out = reinterpret_cast<QRgb*>(m_layer.scanLine(y));
                std::fill(out + ptrdiff_t(first) * tileSize, out + xe, 0u);
            }
        });
}

void TiledBlur::addRects(int ty, std::vector<QRect>& rects)
{
    const int y0 = ty * tileSize;
    const int y1 = bandEnd(ty);
    forEachRun(
        ty, [](const Tile& t) { return t.shown; },
        [&](int first, int end) {
            const int xs = first * tileSize;
            const int xe = std::min(m_width, end * tileSize);
            // A run below one just as wide grows that one, so the side of an outline is one
            // rectangle, not one per band.
            for (QRect& r : rects) {
                if (r.bottom() + 1 == y0 && r.left() == xs && r.right() + 1 == xe) {
                    r.setBottom(y1 - 1);
                    return;
                }
            }
            rects.emplace_back(xs, y0, xe - xs, y1 - y0);
        });
}

thread_local Scratch scratch;

} // namespace

int shadowBlurMargin(double blurRadius)
{
    return int(halfKernel(blurRadius).size());
}

std::vector<QRect> renderShadowLayer(QImage& layer, double blurRadius, const Color& color)
{
    if (layer.isNull())
        return {};
    Q_ASSERT(layer.format() == QImage::Format_ARGB32_Premultiplied);
    const int r = channel255(color.red);
    const int g = channel255(color.green);
    const int b = channel255(color.blue);
    const int a = channel255(color.alpha);
    std::array<QRgb, 256> tint{};
    for (int i = 0; i < 256; ++i)
        tint[size_t(i)] = qPremultiply(qRgba(r, g, b, (a * i + 127) / 255));

    std::vector<uint32_t> half = halfKernel(blurRadius);
    if (half.empty())
        half = {1}; // no blur: the same passes with a kernel of one tap copy the alpha
    return TiledBlur(layer, half, scratch).run(tint);
}

} // namespace scrivlet
