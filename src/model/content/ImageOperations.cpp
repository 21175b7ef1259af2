// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/ImageOperations.h"

#include "platform/base/concurrency/ParallelJobs.h"
#include "platform/formats/image/LargeImage.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scrivlet {

namespace {

constexpr int kCell = 10;
constexpr int kChannels = 4;

// Weight of each neighbour in the 3-tap Gaussian of sigma 0.5 (the centre has 1 − 2w). The taps
// two pixels out would carry 0.03 % and change no 8-bit value, so they are left out.
const double kSide = std::exp(-2.0) / (1 + 2 * std::exp(-2.0));

// Cell edges along one side of n pixels: 0, then every ⌊n/2⌋ + 10k inside, then n.
std::vector<int> cellEdges(int n)
{
    std::vector<int> edges{0};
    for (int e = (n / 2) % kCell; e < n; e += kCell)
        if (e > 0)
            edges.push_back(e);
    edges.push_back(n);
    return edges;
}

// Averaging a blurred picture over a cell needs no blurred picture: the blur is linear and
// separable, so the sum of the blurred pixels of a cell [a, b) along one axis is the plain sum
// plus w × (p[a−1] − p[a] + p[b] − p[b−1]), the indexes clamped to the picture (which is the
// edge extension, and makes the term vanish at the picture's edge). Per band of rows we keep, for
// every column and channel, the plain sum down the band and that correction term; per cell the
// same rule across the columns gives the exact sum of the blurred pixels. Integer work on bytes,
// in one pass over the picture, which is why this beats resampling the picture twice.
class Pixelator {
public:
    explicit Pixelator(const QImage& src)
        : m_src(src), m_width(src.width()), m_height(src.height()),
          m_sum(size_t(m_width) * kChannels), m_corr(size_t(m_width) * kChannels)
    {
    }

    // Fills the rows of cells [firstBand, lastBand) of `out`, whose pixels must be allocated
    // and not shared (bits() would copy them otherwise). Bands are independent of each other,
    // so Pixelators on several threads may fill different bands of one picture.
    void run(uchar* out, qsizetype bytesPerLine, size_t firstBand, size_t lastBand)
    {
        m_out = out;
        m_outBytesPerLine = bytesPerLine;
        const std::vector<int> xs = cellEdges(m_width);
        const std::vector<int> ys = cellEdges(m_height);
        for (size_t r = firstBand; r < lastBand && r + 1 < ys.size(); ++r) {
            sumBand(ys[r], ys[r + 1]);
            for (size_t c = 0; c + 1 < xs.size(); ++c)
                fillCell(xs[c], xs[c + 1], ys[r], ys[r + 1]);
        }
    }

    static size_t bandCount(int height) { return cellEdges(height).size() - 1; }

private:
    const uint8_t* row(int y) const { return m_src.constScanLine(std::clamp(y, 0, m_height - 1)); }

    void sumBand(int top, int bottom)
    {
        const size_t n = size_t(m_width) * kChannels;
        const uint8_t* rows[kCell];
        const int count = bottom - top;
        for (int k = 0; k < count; ++k)
            rows[k] = row(top + k);
        sumRows(m_sum.data(), rows, count, n);
        subtractEdges(m_corr.data(), row(top - 1), row(top), row(bottom), row(bottom - 1), n);
    }

    // sum[i] = Σ rows[k][i], at most 10 rows of bytes, so it fits 16 bits. Column by column, so
    // the running sums stay in registers.
    static void sumRows(uint16_t* sum, const uint8_t* const* rows, int count, size_t n)
    {
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            __m128i low = zero;
            __m128i high = zero;
            for (int k = 0; k < count; ++k) {
                const __m128i bytes =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
                low = _mm_add_epi16(low, _mm_unpacklo_epi8(bytes, zero));
                high = _mm_add_epi16(high, _mm_unpackhi_epi8(bytes, zero));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i), low);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + i + 8), high);
        }
#endif
        for (; i < n; ++i) {
            uint16_t total = 0;
            for (int k = 0; k < count; ++k)
                total = uint16_t(total + rows[k][i]);
            sum[i] = total;
        }
    }

    // corr[i] = a[i] − b[i] + c[i] − d[i]
    static void subtractEdges(int16_t* corr, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                              const uint8_t* d, size_t n)
    {
        size_t i = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const auto load = [](const uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        for (; i + 16 <= n; i += 16) {
            const __m128i va = load(a + i), vb = load(b + i), vc = load(c + i), vd = load(d + i);
            const auto half = [&](auto unpack) {
                return _mm_sub_epi16(
                    _mm_add_epi16(_mm_sub_epi16(unpack(va, zero), unpack(vb, zero)),
                                  unpack(vc, zero)),
                    unpack(vd, zero));
            };
            auto* out = reinterpret_cast<__m128i*>(corr + i);
            _mm_storeu_si128(out,
                             half([](__m128i x, __m128i z) { return _mm_unpacklo_epi8(x, z); }));
            _mm_storeu_si128(out + 1,
                             half([](__m128i x, __m128i z) { return _mm_unpackhi_epi8(x, z); }));
        }
#endif
        for (; i < n; ++i)
            corr[i] = int16_t(a[i] - b[i] + c[i] - d[i]);
    }

    void fillCell(int left, int right, int top, int bottom) const
    {
        const int before = std::max(left - 1, 0);
        const int after = std::min(right, m_width - 1);
        const double count = double(right - left) * (bottom - top);
        uint8_t colour[kChannels];
        for (int ch = 0; ch < kChannels; ++ch) {
            const auto at = [ch](int x) { return size_t(x) * kChannels + size_t(ch); };
            int64_t plain = 0;
            int64_t downEdges = 0;
            for (int x = left; x < right; ++x) {
                plain += m_sum[at(x)];
                downEdges += m_corr[at(x)];
            }
            const int64_t acrossEdges =
                m_sum[at(before)] - m_sum[at(left)] + m_sum[at(after)] - m_sum[at(right - 1)];
            const int64_t cornerEdges =
                m_corr[at(before)] - m_corr[at(left)] + m_corr[at(after)] - m_corr[at(right - 1)];
            const double total = double(plain) + kSide * double(downEdges + acrossEdges) +
                                 kSide * kSide * double(cornerEdges);
            // The total is a weighted mean of bytes, so it is never meaningfully below 0.
            colour[ch] = uint8_t(std::clamp(std::lround(total / count), 0L, 255L));
        }
        uint32_t pixel = 0;
        std::memcpy(&pixel, colour, sizeof pixel);
        for (int y = top; y < bottom; ++y) {
            auto* line = reinterpret_cast<uint32_t*>(m_out + y * m_outBytesPerLine);
            std::fill(line + left, line + right, pixel);
        }
    }

    const QImage& m_src;
    const int m_width;
    const int m_height;
    std::vector<uint16_t> m_sum;
    std::vector<int16_t> m_corr;
    uchar* m_out = nullptr;
    qsizetype m_outBytesPerLine = 0;
};

} // namespace

Picture pixelateImage(const Picture& picture)
{
    if (picture.isNull())
        return {};
    // Averages are taken on premultiplied values so clear pixels add no colour.
    const QImage src = picture.pixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out = makeLargeImage(src.size(), QImage::Format_ARGB32_Premultiplied);
    if (src.isNull() || out.isNull())
        return {}; // out of memory
    // Once: every scanLine() call would check whether the image must detach.
    uchar* bits = out.bits();
    const qsizetype bytesPerLine = out.bytesPerLine();
    // A 5K picture takes a good tenth of a second on one core, and the canvas may be waiting
    // for it to show the first frame: its bands are shared out, a few per job.
    const size_t bands = Pixelator::bandCount(src.height());
    const size_t perJob = std::max<size_t>(8, bands / size_t(ParallelJobs::concurrency() * 2));
    std::vector<ParallelJobs::Job> jobs;
    for (size_t first = 0; first < bands; first += perJob)
        jobs.push_back([&src, bits, bytesPerLine, first, last = std::min(first + perJob, bands)] {
            Pixelator(src).run(bits, bytesPerLine, first, last);
        });
    ParallelJobs::run(jobs);
    return Picture(std::move(out), picture.pointSize());
}

bool isWindowSnapshot(const Picture& picture)
{
    if (picture.isNull() || picture.pixelsPerPointX() <= 0 || picture.pixelsPerPointY() <= 0)
        return false;
    // The pixels under the first point; a tiny tolerance keeps 2.0000001 from reaching a third.
    const auto blockSide = [](double ratio, int limit) {
        return std::clamp(int(std::ceil(ratio - 1e-6)), 1, limit);
    };
    const QImage& pixels = picture.pixels();
    const int w = blockSide(picture.pixelsPerPointX(), pixels.width());
    const int h = blockSide(picture.pixelsPerPointY(), pixels.height());
    for (int y = pixels.height() - h; y < pixels.height(); ++y)
        for (int x = 0; x < w; ++x)
            if (qAlpha(pixels.pixel(x, y)) != 0)
                return false;
    return true;
}

Picture tintImageWithColor(const Picture& picture, const Color& color)
{
    if (picture.isNull())
        return {};
    QImage out(picture.pixels().size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    out.fill(Qt::transparent);
    {
        QPainter painter(&out);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, picture.pixels());
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(out.rect(), color.toQt());
    }
    return Picture(std::move(out), picture.pointSize());
}

} // namespace scrivlet
