// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngWriter.h"

#include "platform/base/concurrency/ParallelJobs.h"
#include "platform/formats/image/PngChunk.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace scrivlet {

namespace {

// Deflate's window: each band takes the filtered rows just before it as its dictionary, so a
// band finds the same matches a single stream would have found there.
constexpr qsizetype kWindow = 32768;
// Less than this per band is not worth handing to another thread.
constexpr qsizetype kMinBandBytes = 1 << 20;
// Bands per thread: enough that one slow thread (the machine is rarely idle) holds the rest up
// little.
constexpr int kBandsPerThread = 3;
// The most image data in one IDAT chunk.
constexpr qsizetype kMaxIdatBytes = 1 << 20;

struct Layout {
    int width = 0;
    int height = 0;
    bool opaque = true;
    bool premultiplied = false;
    // The filter byte and the row's samples.
    qsizetype rowBytes = 0;
    int channels = 3;
};

bool rowIsOpaque(const QRgb* line, int width)
{
    QRgb all = 0xff000000u;
    for (int x = 0; x < width; ++x)
        all &= line[x];
    return (all & 0xff000000u) == 0xff000000u;
}

// One row as PNG samples (RGB, or RGBA with the alpha divided out again) behind its filter type.
// Sub predicts each sample from the one a pixel to its left: flat runs become zeros, which is
// most of what a screen holds, at a fraction of the cost of choosing a filter per row.
void filteredRow(const QImage& image, const Layout& layout, int y, uchar* out)
{
    const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    out[0] = 1; // Sub
    uchar* samples = out + 1;
    uchar* p = samples;
    if (layout.opaque) {
        for (int x = 0; x < layout.width; ++x) {
            const QRgb c = in[x];
            p[0] = uchar(qRed(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(qBlue(c));
            p += 3;
        }
    } else {
        for (int x = 0; x < layout.width; ++x) {
            const QRgb c = layout.premultiplied ? qUnpremultiply(in[x]) : in[x];
            p[0] = uchar(qRed(c));
            p[1] = uchar(qGreen(c));
            p[2] = uchar(qBlue(c));
            p[3] = uchar(qAlpha(c));
            p += 4;
        }
    }
    // From the right, so every sample is taken from its unfiltered neighbour.
    const qsizetype count = layout.rowBytes - 1;
    for (qsizetype i = count - 1; i >= layout.channels; --i)
        samples[i] = uchar(samples[i] - samples[i - layout.channels]);
}

// A run of rows deflated as a piece of the one zlib stream: raw deflate, ended at a byte
// boundary without a final block unless it is the last band, with the checksum of its data
// apart so the pieces' checksums can be combined.
struct Band {
    int first = 0;
    int end = 0;
    QByteArray deflated;
    uLong adler = 0;
    bool ok = false;
};

bool appendOutput(z_stream& stream, QByteArray& out, int flush)
{
    uchar buffer[1 << 16];
    do {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            return false;
        out.append(reinterpret_cast<const char*>(buffer),
                   qsizetype(sizeof buffer) - qsizetype(stream.avail_out));
    } while (stream.avail_out == 0);
    return true;
}

void deflateBand(const QImage& image, const Layout& layout, int level, bool last, Band& band)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK)
        return;
    std::vector<uchar> row(size_t(layout.rowBytes));
    if (band.first > 0) {
        const int rows =
            int(std::min<qsizetype>(band.first, (kWindow + layout.rowBytes - 1) / layout.rowBytes));
        std::vector<uchar> before(size_t(rows * layout.rowBytes));
        for (int i = 0; i < rows; ++i)
            filteredRow(image, layout, band.first - rows + i,
                        before.data() + qsizetype(i) * layout.rowBytes);
        const qsizetype size = std::min<qsizetype>(qsizetype(before.size()), kWindow);
        deflateSetDictionary(&stream, before.data() + qsizetype(before.size()) - size, uInt(size));
    }
    band.adler = adler32(0, nullptr, 0);
    band.deflated.reserve(qsizetype(band.end - band.first) * layout.rowBytes / 8);
    bool ok = true;
    for (int y = band.first; y < band.end && ok; ++y) {
        filteredRow(image, layout, y, row.data());
        band.adler = adler32(band.adler, row.data(), uInt(layout.rowBytes));
        stream.next_in = row.data();
        stream.avail_in = uInt(layout.rowBytes);
        const int flush = y + 1 < band.end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        ok = appendOutput(stream, band.deflated, flush);
    }
    deflateEnd(&stream);
    band.ok = ok;
}

// The zlib stream's two header bytes: deflate with a 32 KB window, and the level as a hint.
QByteArray zlibHeader(int level)
{
    const int hint = level <= 1 ? 0 : level <= 5 ? 1 : level == 6 ? 2 : 3;
    const int cmf = 0x78;
    int flg = hint << 6;
    flg += 31 - (cmf * 256 + flg) % 31;
    const char bytes[] = {char(cmf), char(flg)};
    return QByteArray(bytes, 2);
}

void appendChunk(QByteArray& out, QByteArrayView type, QByteArrayView data)
{
    out += PngChunk::make(type, data);
}

// The IDAT chunks holding `stream`, written straight into `out`.
void appendImageData(QByteArray& out, const QByteArray& stream)
{
    for (qsizetype at = 0; at < stream.size(); at += kMaxIdatBytes) {
        const qsizetype length = std::min(kMaxIdatBytes, stream.size() - at);
        const qsizetype start = out.size();
        out.resize(start + 8);
        qToBigEndian(quint32(length), out.data() + start);
        std::copy_n("IDAT", 4, out.data() + start + 4);
        out.append(stream.constData() + at, length);
        char sum[4];
        qToBigEndian(PngChunk::crc(QByteArrayView(out).sliced(start + 4, 4 + length)), sum);
        out.append(sum, 4);
    }
}

std::vector<Band> bandsOf(const Layout& layout)
{
    const qsizetype total = layout.rowBytes * layout.height;
    const qsizetype most = qsizetype(ParallelJobs::concurrency()) * kBandsPerThread;
    const int count = int(std::clamp<qsizetype>(total / kMinBandBytes, 1, most));
    const int rows = (layout.height + count - 1) / count;
    std::vector<Band> bands;
    for (int first = 0; first < layout.height; first += rows)
        bands.push_back(Band{first, std::min(layout.height, first + rows), {}, 0, false});
    return bands;
}

bool isOpaque(const QImage& image, const std::vector<Band>& bands)
{
    if (!image.hasAlphaChannel())
        return true;
    std::atomic<bool> opaque{true};
    std::vector<ParallelJobs::Job> jobs;
    for (const Band& band : bands) {
        jobs.push_back([&image, &opaque, first = band.first, end = band.end] {
            for (int y = first; y < end && opaque.load(std::memory_order_relaxed); ++y) {
                if (!rowIsOpaque(reinterpret_cast<const QRgb*>(image.constScanLine(y)),
                                 image.width()))
                    opaque = false;
            }
        });
    }
    ParallelJobs::run(jobs);
    return opaque;
}

} // namespace

std::optional<QByteArray> PngWriter::encode(const QImage& source, int dotsPerMeterX,
                                            int dotsPerMeterY, QString* error, int zlibLevel)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (source.isNull())
        return fail(QStringLiteral("there is no picture to encode"));
    QImage image = source;
    const QImage::Format f = image.format();
    if (f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied &&
        f != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(QStringLiteral("the picture could not be converted for encoding"));
    const int level = std::clamp(zlibLevel, 0, 9);

    Layout layout;
    layout.width = image.width();
    layout.height = image.height();
    layout.rowBytes = 1 + qsizetype(layout.width) * 4;
    std::vector<Band> bands = bandsOf(layout);
    layout.opaque = isOpaque(image, bands);
    layout.premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    layout.channels = layout.opaque ? 3 : 4;
    layout.rowBytes = 1 + qsizetype(layout.width) * layout.channels;

    std::vector<ParallelJobs::Job> jobs;
    for (size_t i = 0; i < bands.size(); ++i) {
        jobs.push_back(
            [&, i] { deflateBand(image, layout, level, i + 1 == bands.size(), bands[i]); });
    }
    ParallelJobs::run(jobs);

    QByteArray stream = zlibHeader(level);
    uLong adler = adler32(0, nullptr, 0);
    for (const Band& band : bands) {
        if (!band.ok)
            return fail(QStringLiteral("the picture could not be encoded as PNG (deflate "
                                       "failed)"));
        stream += band.deflated;
        adler = adler32_combine(adler, band.adler,
                                z_off_t(qsizetype(band.end - band.first) * layout.rowBytes));
    }
    char sum[4];
    qToBigEndian(quint32(adler), sum);
    stream.append(sum, 4);

    QByteArray header(13, '\0');
    qToBigEndian(quint32(layout.width), header.data());
    qToBigEndian(quint32(layout.height), header.data() + 4);
    header[8] = 8;                     // bits per sample
    header[9] = layout.opaque ? 2 : 6; // RGB or RGBA
    QByteArray out;
    out.reserve(stream.size() + stream.size() / kMaxIdatBytes * 12 + 128);
    out.append("\x89PNG\r\n\x1a\n", 8);
    appendChunk(out, "IHDR", header);
    if (dotsPerMeterX > 0 || dotsPerMeterY > 0) {
        QByteArray density(9, '\0');
        qToBigEndian(quint32(std::max(dotsPerMeterX, 0)), density.data());
        qToBigEndian(quint32(std::max(dotsPerMeterY, 0)), density.data() + 4);
        density[8] = 1; // per metre
        appendChunk(out, "pHYs", density);
    }
    appendImageData(out, stream);
    appendChunk(out, "IEND", {});
    return out;
}

} // namespace scrivlet
