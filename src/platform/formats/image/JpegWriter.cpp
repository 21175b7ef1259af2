// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/JpegWriter.h"

#include "platform/base/concurrency/ParallelJobs.h"

#include <QtEndian>

// jpeglib.h needs size_t and FILE declared before it.
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace scrivlet {

namespace {

// 4:2:0 chroma: an MCU is 16 rows high.
constexpr int kMcuRows = 16;
// Restart markers are numbered from 0 to 7 over and over: a band that starts after a whole
// number of eights of MCU rows numbers its own markers as the joined data needs them.
constexpr int kUnitRows = 8 * kMcuRows;
// Bands per thread: enough that one slow thread (the machine is rarely idle) holds the rest up
// little.
constexpr int kBandsPerThread = 3;
// Rows handed to the encoder in one call.
constexpr int kRowsPerCall = kMcuRows;

// libjpeg's errors end the encoding of a band through a jump back into it; its warnings are
// of no use to anyone here.
struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void onError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

void onMessage(j_common_ptr, int) {}

struct Settings {
    int dotsPerInchX = 0;
    int dotsPerInchY = 0;
    int quality = 75;
    QByteArrayView iccProfile;
    bool restarts = false;
};

// A run of rows encoded as a JPEG of its own. The output buffer lives here, outside the
// function that jumps, so it is still known after a jump.
struct Band {
    int first = 0;
    int end = 0;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // Rows of a translucent picture laid over white, kRowsPerCall at a time.
    std::vector<QRgb> flat;
    bool ok = false;
    char message[JMSG_LENGTH_MAX] = {};
};

// Premultiplied pixels laid over white: each channel gains what the alpha leaves of white, which
// is exactly what Qt's source-over drawing makes of them.
void layOverWhite(const QRgb* in, QRgb* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const QRgb c = in[x];
        const uint white = 255 - uint(qAlpha(c));
        out[x] = qRgb(int(uint(qRed(c)) + white), int(uint(qGreen(c)) + white),
                      int(uint(qBlue(c)) + white));
    }
}

// Nothing with a destructor lives in this function: libjpeg's errors jump out of the middle of it.
void encodeBand(const QImage& image, const Settings& settings, bool headers, Band& band)
{
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onError;
    errors.manager.emit_message = onMessage;
    if (setjmp(errors.jump)) {
        std::memcpy(band.message, errors.message, sizeof band.message);
        jpeg_destroy_compress(&info);
        return;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &band.data, &band.size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(band.end - band.first);
    info.input_components = 4;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.in_color_space = JCS_EXT_BGRX;
#else
    info.in_color_space = JCS_EXT_XRGB;
#endif
    jpeg_set_defaults(&info);
    if (settings.dotsPerInchX > 0 && settings.dotsPerInchY > 0) {
        info.density_unit = 1; // dots per inch
        info.X_density = UINT16(settings.dotsPerInchX);
        info.Y_density = UINT16(settings.dotsPerInchY);
    }
    jpeg_set_quality(&info, settings.quality, TRUE);
    if (settings.restarts)
        info.restart_in_rows = 1;
    jpeg_start_compress(&info, TRUE);
    if (headers && !settings.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET*>(settings.iccProfile.data()),
                               unsigned(settings.iccProfile.size()));
    JSAMPROW rows[kRowsPerCall];
    while (info.next_scanline < info.image_height) {
        const int y = band.first + int(info.next_scanline);
        const int count = std::min(kRowsPerCall, band.end - y);
        for (int i = 0; i < count; ++i) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y + i));
            if (band.flat.empty()) {
                rows[i] = reinterpret_cast<JSAMPROW>(const_cast<QRgb*>(line)); // read only
            } else {
                QRgb* out = band.flat.data() + qsizetype(i) * image.width();
                layOverWhite(line, out, image.width());
                rows[i] = reinterpret_cast<JSAMPROW>(out);
            }
        }
        jpeg_write_scanlines(&info, rows, JDIMENSION(count));
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    band.ok = true;
}

quint16 bigEndian16(const unsigned char* p)
{
    return quint16((p[0] << 8) | p[1]);
}

// Where the entropy-coded data of a JPEG starts (just after its SOS segment), and where its
// frame header (SOF) is; -1 when the headers are not as libjpeg writes them.
qsizetype entropyStart(const unsigned char* data, qsizetype size, qsizetype* frame)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return -1;
    qsizetype at = 2;
    while (at + 4 <= size && data[at] == 0xff) {
        const unsigned char marker = data[at + 1];
        const qsizetype length = bigEndian16(data + at + 2);
        if (length < 2 || at + 2 + length > size)
            return -1;
        if (marker == 0xc0 && frame)
            *frame = at;
        if (marker == 0xda)
            return at + 2 + length;
        at += 2 + length;
    }
    return -1;
}

std::vector<Band> bandsOf(const QImage& image, qsizetype minBandPixels)
{
    const int height = image.height();
    const int units = (height + kUnitRows - 1) / kUnitRows;
    const qsizetype unitPixels = qsizetype(image.width()) * kUnitRows;
    const qsizetype most = qsizetype(ParallelJobs::concurrency()) * kBandsPerThread;
    // Rounded up without adding to minBandPixels, which may be as large as it gets.
    const qsizetype wanted = minBandPixels / unitPixels + (minBandPixels % unitPixels != 0);
    const qsizetype bandUnits =
        std::min<qsizetype>(units, std::max<qsizetype>({1, wanted, (units + most - 1) / most}));
    const int rows = int(std::min<qsizetype>(bandUnits * kUnitRows, height));
    std::vector<Band> bands;
    for (int first = 0; first < height; first += rows) {
        Band band;
        band.first = first;
        band.end = std::min(height, first + rows);
        bands.push_back(std::move(band));
    }
    return bands;
}

// The bands' JPEGs as one: the first one's headers with the whole height, and every band's
// entropy-coded data with the restart marker that comes between them.
std::optional<QByteArray> joined(const std::vector<Band>& bands, int height)
{
    const Band& head = bands.front();
    qsizetype frame = -1;
    const qsizetype headEnd = entropyStart(head.data, qsizetype(head.size), &frame);
    if (headEnd < 0 || frame < 0 || head.size < 2 || qsizetype(head.size) < frame + 9)
        return std::nullopt;
    qsizetype total = 0;
    for (const Band& band : bands)
        total += qsizetype(band.size);
    QByteArray out;
    out.reserve(total);
    out.append(reinterpret_cast<const char*>(head.data), qsizetype(head.size) - 2); // no EOI
    qToBigEndian(quint16(height), out.data() + frame + 5);
    for (size_t i = 1; i < bands.size(); ++i) {
        const Band& band = bands[i];
        const qsizetype start = entropyStart(band.data, qsizetype(band.size), nullptr);
        if (start < 0 || qsizetype(band.size) < start + 2)
            return std::nullopt;
        const int mcuRowsBefore = band.first / kMcuRows;
        const char restart[] = {char(0xff), char(0xd0 + (mcuRowsBefore - 1) % 8)};
        out.append(restart, 2);
        out.append(reinterpret_cast<const char*>(band.data) + start,
                   qsizetype(band.size) - start - 2);
    }
    out.append("\xff\xd9", 2);
    return out;
}

} // namespace

std::optional<QByteArray> JpegWriter::encode(const QImage& source, int dotsPerMeterX,
                                             int dotsPerMeterY, int quality,
                                             QByteArrayView iccProfile, QString* error,
                                             qsizetype minBandPixels)
{
    const auto fail = [&](const QString& why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (source.isNull())
        return fail(QStringLiteral("there is no picture to encode"));
    if (source.width() > JPEG_MAX_DIMENSION || source.height() > JPEG_MAX_DIMENSION)
        return fail(QStringLiteral("the picture is too large for JPEG (at most %1 pixels a side)")
                        .arg(JPEG_MAX_DIMENSION));
    QImage image = source;
    const QImage::Format f = image.format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("the picture could not be converted for encoding"));

    std::vector<Band> bands = bandsOf(image, minBandPixels);
    Settings settings;
    settings.dotsPerInchX = qRound(std::max(dotsPerMeterX, 0) * 0.0254);
    settings.dotsPerInchY = qRound(std::max(dotsPerMeterY, 0) * 0.0254);
    settings.quality = std::clamp(quality, 1, 100);
    settings.iccProfile = iccProfile;
    settings.restarts = bands.size() > 1;
    std::vector<ParallelJobs::Job> jobs;
    const bool translucent = image.format() == QImage::Format_ARGB32_Premultiplied;
    for (size_t i = 0; i < bands.size(); ++i) {
        jobs.push_back([&, i] {
            if (translucent)
                bands[i].flat.resize(size_t(kRowsPerCall) * size_t(image.width()));
            encodeBand(image, settings, i == 0, bands[i]);
            bands[i].flat = {};
        });
    }
    ParallelJobs::run(jobs);

    std::optional<QByteArray> out;
    QString why;
    const auto failed =
        std::find_if(bands.begin(), bands.end(), [](const Band& b) { return !b.ok; });
    if (failed != bands.end())
        why = QStringLiteral("the picture could not be encoded as JPEG (%1)")
                  .arg(QString::fromLocal8Bit(failed->message));
    else if (bands.size() == 1)
        out = QByteArray(reinterpret_cast<const char*>(bands.front().data),
                         qsizetype(bands.front().size));
    else if (!(out = joined(bands, image.height())))
        why = QStringLiteral("the picture could not be encoded as JPEG (unexpected headers)");
    for (Band& band : bands)
        std::free(band.data);
    if (!out)
        return fail(why);
    return out;
}

} // namespace scrivlet
