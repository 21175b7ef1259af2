// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/RoundStroke.h"

#include "platform/drawing/graphics/RoundStrokePath.h"
#include "platform/drawing/graphics/ScratchLayer.h"

#include <QImage>
#include <QRgba64>
#include <QTransform>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace scrivlet {

namespace {

// Half a pixel's diagonal, a little rounded up: a pixel whose centre lies further than this
// outside the stroke is untouched by it, and one whose centre lies this far inside is covered.
constexpr float halfDiagonal = 0.7072F;
// The layer is worked on in bands of rows; the distances of a band fit in the cache.
constexpr int bandRows = 32;
// The parts of the layer the stroke inks are told in tiles this wide, a band high.
constexpr int inkTile = 32;
// A crease pixel looks for the lines near it among those listed for its square cell of the band.
constexpr int cellSize = 8;
// How much nearer to the path than the nearest edge predicts a neighbour must lie for a second
// edge to count, in pixels: the inside of a bend tighter than five pixels counts too.
constexpr float creaseSlack = 0.1F;
// A crease pixel is measured as this many squares along each side.
constexpr int fineSteps = 4;

// The flattened path's lines.
using Segment = StrokeSegment;

// The part of a unit pixel on the inner side of a straight edge that passes `inside` pixels
// beyond its centre, seen along the edge's outward normal (nx, ny): the exact area, from the
// projection of the square onto the normal, a trapezoid.
float edgeCoverage(float inside, float nx, float ny)
{
    const float a = std::max(std::abs(nx), std::abs(ny));
    const float b = std::min(std::abs(nx), std::abs(ny));
    const float outer = (a + b) / 2;
    if (inside >= outer)
        return 1;
    if (inside <= -outer)
        return 0;
    if (b < 1e-4F)
        return std::clamp(0.5F + inside / a, 0.0F, 1.0F);
    const float flat = (a - b) / 2;
    if (inside > flat) {
        const float u = outer - inside;
        return 1 - u * u / (2 * a * b);
    }
    if (inside < -flat) {
        const float u = outer + inside;
        return u * u / (2 * a * b);
    }
    return 0.5F + inside / a;
}

// Pixels are worked on in runs of this many, a count the compiler knows, which lets it turn the
// loops over them into vector instructions.
constexpr int lanes = 8;
constexpr int fineSamples = fineSteps * fineSteps;
static_assert(fineSamples % lanes == 0);

// With 256-bit vectors the runs take half the instructions, so the two run functions get a copy
// for processors that have them, picked when the program loads; both give the same results.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__) &&                              \
    !defined(SCRIVLET_NO_TARGET_CLONES)
#define SCRIVLET_STROKE_CLONES __attribute__((target_clones("default", "avx2")))
#else
#define SCRIVLET_STROKE_CLONES
#endif

// The nearest points of a run of pixels so far: squared distances, offsets from the nearest
// point, and the stretch of the path within reach.
struct Run {
    float* squared;
    float* dx;
    float* dy;
    float* arcLow;
    float* arcHigh;
};

// Runs of pixels and small squares are worked on in vectors of `lanes` floats; without 256-bit
// instructions the compiler splits each into two halves. The vectors only pass between functions
// of this file, which are all inlined into the two run functions, so the note that they would be
// passed differently with and without those instructions does not concern us.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
using Floats = float __attribute__((vector_size(lanes * sizeof(float))));
using Masks = int __attribute__((vector_size(lanes * sizeof(float))));

inline Floats select(Masks pick, Floats a, Floats b)
{
    return std::bit_cast<Floats>((pick & std::bit_cast<Masks>(a)) |
                                 (~pick & std::bit_cast<Masks>(b)));
}

inline Floats load(const float* p)
{
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Floats v)
{
    std::memcpy(p, &v, sizeof v);
}

// Whether any of `lanes` floats from p lies below `limit`.
inline bool anyBelow(const float* p, float limit)
{
    const Masks below = load(p) < limit;
    std::array<uint64_t, sizeof(Masks) / sizeof(uint64_t)> words{};
    std::memcpy(words.data(), &below, sizeof below);
    uint64_t any = 0;
    for (const uint64_t w : words)
        any |= w;
    return any != 0;
}

inline Floats splat(float v)
{
    return Floats{} + v;
}

// The distance of `lanes` points (x, y), given from the segment's start, to the segment: the
// offsets from the nearest points and where along the segment those lie, 0 to 1.
struct Nearest {
    Floats dx;
    Floats dy;
    Floats squared;
    Floats t;
};

inline Nearest nearestOn(const Segment& s, Floats x, Floats y)
{
    Floats t = (x * s.ex + y * s.ey) * s.inverseSquaredLength;
    t = select(t < 0, splat(0), t);
    t = select(t > 1, splat(1), t);
    const Floats dx = x - t * s.ex;
    const Floats dy = y - t * s.ey;
    return {dx, dy, dx * dx + dy * dy, t};
}

// Brings `lanes` pixels in a row, the first one's centre `px` right of and `py` below the
// segment's start, up to date with the segment.
SCRIVLET_STROKE_CLONES void reachRun(const Segment& s, float px, float py, float far, Run run)
{
    const Floats iota = {0, 1, 2, 3, 4, 5, 6, 7};
    const Nearest n = nearestOn(s, iota + px, splat(py));
    const Floats arc = n.t * s.length + s.arc;
    const Masks near = n.squared < far;
    const Floats low = load(run.arcLow);
    const Floats high = load(run.arcHigh);
    store(run.arcLow, select(near & (arc < low), arc, low));
    store(run.arcHigh, select(near & (arc > high), arc, high));
    const Floats best = load(run.squared);
    const Masks nearer = n.squared < best;
    store(run.squared, select(nearer, n.squared, best));
    store(run.dx, select(nearer, n.dx, load(run.dx)));
    store(run.dy, select(nearer, n.dy, load(run.dy)));
}

// The same for the small squares of one pixel.
struct Samples {
    std::array<float, fineSamples> x;
    std::array<float, fineSamples> y;
    std::array<float, fineSamples> squared;
    std::array<float, fineSamples> dx;
    std::array<float, fineSamples> dy;
};

SCRIVLET_STROKE_CLONES void reachSamples(const Segment& s, Samples& f)
{
    for (size_t i = 0; i < size_t(fineSamples); i += lanes) {
        const Nearest n = nearestOn(s, load(&f.x[i]) - s.ax, load(&f.y[i]) - s.ay);
        const Floats best = load(&f.squared[i]);
        const Masks nearer = n.squared < best;
        store(&f.squared[i], select(nearer, n.squared, best));
        store(&f.dx[i], select(nearer, n.dx, load(&f.dx[i])));
        store(&f.dy[i], select(nearer, n.dy, load(&f.dy[i])));
    }
}

// What one band keeps of every pixel (Run's arrays, a row `stride` floats long) and the lists
// that find the segments near a pixel, cell by cell.
struct Scratch {
    std::vector<Segment> segments;
    std::vector<int> band;
    std::vector<float> squared;
    std::vector<float> dx;
    std::vector<float> dy;
    std::vector<float> arcLow;
    std::vector<float> arcHigh;
    std::vector<std::vector<int>> cells;
    std::vector<const Segment*> near;
};

thread_local Scratch scratch;

class Rasteriser {
public:
    Rasteriser(QImage& layer, float halfWidth, QRgb color, Scratch& s, std::vector<QRect>* inked)
        : m_inked(inked), m_layer(layer), m_width(layer.width()), m_height(layer.height()),
          m_stride((layer.width() + lanes - 1) / lanes * lanes), m_half(halfWidth),
          m_reach(halfWidth + halfDiagonal), m_s(s)
    {
        // For a straight edge, the nearest points of every segment within reach of a pixel
        // whose centre is near the edge lie within 4 * sqrt(halfWidth * halfDiagonal) of each
        // other along the path; more than that means a second edge comes near.
        m_creaseSpan = 4 * std::sqrt(halfWidth * halfDiagonal) + 1;
        for (int k = 0; k < 256; ++k) {
            const auto part = [k](int channel) { return uint((channel * k + 127) / 255); };
            m_tint[size_t(k)] = qRgba(int(part(qRed(color))), int(part(qGreen(color))),
                                      int(part(qBlue(color))), int(part(qAlpha(color))));
        }
    }

    float gap() const { return 4 * m_creaseSpan + 64; }

    void run()
    {
        for (int y0 = 0; y0 < m_height; y0 += bandRows)
            runBand(y0, std::min(m_height, y0 + bandRows));
    }

private:
    void runBand(int y0, int y1)
    {
        // The band's distances are worked out a row beyond it on either side, for the
        // neighbours of its first and last rows, and only across the columns it can reach.
        const int top = std::max(0, y0 - 1);
        const int bottom = std::min(m_height, y1 + 1);
        m_s.band.clear();
        float left = std::numeric_limits<float>::max();
        float right = std::numeric_limits<float>::lowest();
        for (int i = 0; i < int(m_s.segments.size()); ++i) {
            const Segment& s = m_s.segments[size_t(i)];
            if (s.maxY + m_reach >= float(top) && s.minY - m_reach <= float(bottom)) {
                m_s.band.push_back(i);
                left = std::min(left, s.minX);
                right = std::max(right, s.maxX);
            }
        }
        if (m_s.band.empty())
            return;
        m_top = top;
        m_rows = bottom - top;
        m_first = std::max(0, int(std::floor(left - m_reach)) - 1) / lanes * lanes;
        m_end = std::min(m_stride, (int(std::ceil(right + m_reach)) + 1 + lanes) / lanes * lanes);
        if (m_first >= m_end)
            return;
        const size_t cells = size_t(m_stride) * size_t(m_rows);
        const float far = m_reach * m_reach;
        for (auto* v : {&m_s.squared, &m_s.dx, &m_s.dy, &m_s.arcLow, &m_s.arcHigh})
            if (v->size() < cells)
                v->resize(cells);
        for (int row = 0; row < m_rows; ++row) {
            const size_t from = size_t(row) * size_t(m_stride) + size_t(m_first);
            const size_t to = size_t(row) * size_t(m_stride) + size_t(m_end);
            std::fill(m_s.squared.begin() + qsizetype(from), m_s.squared.begin() + qsizetype(to),
                      far);
            std::fill(m_s.arcLow.begin() + qsizetype(from), m_s.arcLow.begin() + qsizetype(to),
                      std::numeric_limits<float>::max());
            std::fill(m_s.arcHigh.begin() + qsizetype(from), m_s.arcHigh.begin() + qsizetype(to),
                      std::numeric_limits<float>::lowest());
        }
        for (const int i : m_s.band)
            splat(m_s.segments[size_t(i)]);
        m_cellsBuilt = false;
        m_bandTop = y0;
        m_bandEnd = y1;
        const int end = std::min(m_end, m_width);
        m_inkedTiles.assign(size_t(m_width + inkTile - 1) / inkTile, 0);
        for (int y = y0; y < y1; ++y) {
            auto* row = reinterpret_cast<QRgb*>(m_layer.scanLine(y));
            const size_t base = size_t(y - top) * size_t(m_stride);
            for (int run = m_first; run < end; run += lanes) {
                if (!anyBelow(&m_s.squared[base + size_t(run)], far))
                    continue;
                for (int x = run; x < std::min(end, run + lanes); ++x) {
                    const size_t c = base + size_t(x);
                    if (m_s.squared[c] >= far)
                        continue;
                    const float d = std::sqrt(m_s.squared[c]);
                    float coverage = 1;
                    if (d > m_half - halfDiagonal) {
                        if (m_s.arcHigh[c] - m_s.arcLow[c] > m_creaseSpan ||
                            hasSecondEdge(x, y, c, d))
                            coverage = fineCoverage(x, y);
                        else
                            coverage = edgeCoverage(m_half - d, m_s.dx[c] / d, m_s.dy[c] / d);
                    }
                    const auto level = int(std::lround(coverage * 255));
                    if (level > 0) {
                        row[x] = m_tint[size_t(std::min(level, 255))];
                        m_inkedTiles[size_t(x / inkTile)] = 1;
                    }
                }
            }
        }
        if (m_inked)
            addTileRuns(m_inkedTiles, inkTile, m_width, y0, y1, *m_inked);
    }

    // Whether another edge comes into the pixel at cell `c`, `d` from the path: a neighbour
    // lies nearer the path than the one edge nearest to this pixel would put it. That is a
    // crease, as where the rims of two round ends of a short scribble cross, even where the parts
    // of the path they come from lie close together along it. A round end bends away from its
    // neighbours instead, and is never taken for one.
    bool hasSecondEdge(int x, int y, size_t c, float d) const
    {
        const float nx = m_s.dx[c] / d;
        const float ny = m_s.dy[c] / d;
        const auto nearer = [&](size_t n, float expected) {
            const float limit = expected - creaseSlack;
            return limit > 0 && m_s.squared[n] < limit * limit;
        };
        const size_t w = size_t(m_stride);
        return (x > m_first && nearer(c - 1, d - nx)) ||
               (x + 1 < std::min(m_end, m_width) && nearer(c + 1, d + nx)) ||
               (y > m_top && nearer(c - w, d - ny)) ||
               (y + 1 < m_top + m_rows && nearer(c + w, d + ny));
    }

    // Brings every pixel of the band within reach of `s` up to date with it, in whole runs.
    void splat(const Segment& s)
    {
        const int xs = std::max(m_first, int(std::floor(s.minX - m_reach)) / lanes * lanes);
        const int xe = std::min(m_end, int(std::ceil(s.maxX + m_reach)) + 1);
        const int ys = std::max(m_top, int(std::floor(s.minY - m_reach)));
        const int ye = std::min(m_top + m_rows - 1, int(std::ceil(s.maxY + m_reach)));
        const float far = m_reach * m_reach;
        for (int y = ys; y <= ye; ++y) {
            const size_t base = size_t(y - m_top) * size_t(m_stride);
            const float py = float(y) + 0.5F - s.ay;
            for (int x = xs; x < xe; x += lanes) {
                const size_t c = base + size_t(x);
                reachRun(
                    s, float(x) + 0.5F - s.ax, py, far,
                    {&m_s.squared[c], &m_s.dx[c], &m_s.dy[c], &m_s.arcLow[c], &m_s.arcHigh[c]});
            }
        }
    }

    // Lists, for every cell of the band, the segments that can come within reach of it.
    void buildCells()
    {
        m_cellColumns = (m_width + cellSize - 1) / cellSize;
        const int cellRows = (m_bandEnd - m_bandTop + cellSize - 1) / cellSize;
        const size_t count = size_t(m_cellColumns) * size_t(cellRows);
        if (m_s.cells.size() < count)
            m_s.cells.resize(count);
        for (size_t i = 0; i < count; ++i)
            m_s.cells[i].clear();
        const float margin = m_reach + 1;
        const auto cellOf = [](float v) { return int(std::floor(v / cellSize)); };
        for (const int i : m_s.band) {
            const Segment& s = m_s.segments[size_t(i)];
            const int left = std::max(0, cellOf(s.minX - margin));
            const int right = std::min(m_cellColumns - 1, cellOf(s.maxX + margin));
            const int top = std::max(0, cellOf(s.minY - margin - float(m_bandTop)));
            const int bottom = std::min(cellRows - 1, cellOf(s.maxY + margin - float(m_bandTop)));
            for (int row = top; row <= bottom; ++row)
                for (int col = left; col <= right; ++col)
                    m_s.cells[size_t(row) * size_t(m_cellColumns) + size_t(col)].push_back(i);
        }
        m_cellsBuilt = true;
    }

    // The coverage of a pixel where two edges meet: the mean of fineSteps² smaller squares, each
    // measured against the edge nearest to it.
    float fineCoverage(int x, int y)
    {
        if (!m_cellsBuilt)
            buildCells();
        const float cx = float(x) + 0.5F;
        const float cy = float(y) + 0.5F;
        const float margin = m_reach + 1;
        Samples f{};
        constexpr float step = 1.0F / fineSteps;
        for (int j = 0; j < fineSteps; ++j) {
            for (int i = 0; i < fineSteps; ++i) {
                const size_t k = size_t(j) * fineSteps + size_t(i);
                f.x[k] = float(x) + (float(i) + 0.5F) * step;
                f.y[k] = float(y) + (float(j) + 0.5F) * step;
            }
        }
        f.squared.fill(std::numeric_limits<float>::max());
        const size_t cell =
            size_t((y - m_bandTop) / cellSize) * size_t(m_cellColumns) + size_t(x / cellSize);
        for (const int i : m_s.cells[cell]) {
            const Segment& s = m_s.segments[size_t(i)];
            if (s.minX - margin <= cx && s.maxX + margin >= cx && s.minY - margin <= cy &&
                s.maxY + margin >= cy)
                reachSamples(s, f);
        }
        float sum = 0;
        for (size_t k = 0; k < size_t(fineSamples); ++k) {
            if (f.squared[k] == std::numeric_limits<float>::max())
                continue;
            const float d = std::sqrt(f.squared[k]);
            // The small square is the unit pixel scaled by `step`.
            sum += d > 0 ? edgeCoverage((m_half - d) / step, f.dx[k] / d, f.dy[k] / d) : 1;
        }
        return sum / float(fineSamples);
    }

    std::vector<QRect>* m_inked;
    std::vector<char> m_inkedTiles;
    QImage& m_layer;
    int m_width;
    int m_height;
    int m_stride; // of the band's rows: the width in whole runs
    float m_half;
    float m_reach;
    float m_creaseSpan = 0;
    Scratch& m_s;
    std::array<QRgb, 256> m_tint{};
    int m_top = 0;   // the first row of the band's distances
    int m_rows = 0;  // how many rows they hold
    int m_first = 0; // the columns they hold, whole runs
    int m_end = 0;
    int m_bandTop = 0; // the band's own rows
    int m_bandEnd = 0;
    int m_cellColumns = 0;
    bool m_cellsBuilt = false;
};

} // namespace

bool drawRoundStroke(QImage& layer, const QPainterPath& path, const QTransform& toLayer,
                     double width, QRgb color, std::vector<QRect>* inked)
{
    if (layer.isNull() || layer.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // Only a rotation with one scale keeps a round stroke round.
    const double sx = std::hypot(toLayer.m11(), toLayer.m12());
    const double sy = std::hypot(toLayer.m21(), toLayer.m22());
    const double skew = toLayer.m11() * toLayer.m21() + toLayer.m12() * toLayer.m22();
    if (toLayer.type() == QTransform::TxProject || !std::isfinite(sx) || !std::isfinite(sy) ||
        !std::isfinite(toLayer.dx()) || !std::isfinite(toLayer.dy()) ||
        std::abs(sx - sy) > 1e-9 * sx || std::abs(skew) > 1e-9 * sx * sx)
        return false;
    const double pixels = width * sx;
    if (!(pixels >= 2) || pixels > 1e5)
        return false;
    Scratch& s = scratch;
    Rasteriser rasteriser(layer, float(pixels / 2), color, s, inked);
    s.segments.clear();
    const double reach = pixels / 2 + 2;
    const QRectF reachable = QRectF(layer.rect()).adjusted(-reach, -reach, reach, reach);
    if (!flattenStrokePath(path, toLayer, rasteriser.gap(), reachable, s.segments))
        return false;
    if (inked)
        inked->clear();
    rasteriser.run();
    return true;
}

} // namespace scrivlet
