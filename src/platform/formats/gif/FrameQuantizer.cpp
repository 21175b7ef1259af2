// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/gif/FrameQuantizer.h"

#include <QPainter>

#include <libimagequant.h>

#include <algorithm>
#include <memory>

namespace scrivlet {

namespace {

// The most a GIF's colour table holds.
constexpr int kColours = 256;

struct Settings {
    int speed = 0;
    float ditheringLevel = 0;
};

// Thorough: one step faster than libimagequant's default, a shorter search for the palette, about
// an eighth less time per frame for a palette of all but the same quality (0.05 dB on a test
// recording). Error diffusion at 0.4 of full strength, where the library's map of edges and noise
// allows it: gradients still break up instead of banding, but flat areas next to them are not
// sprinkled with noise, which costs file size (every dithered pixel breaks a run) and, measured
// against the picture, accuracy. On a test recording, full strength gave a GIF 3 % larger and
// 0.2 dB further from the movie.
//
// Quick: speed 8 skips the maps of edges and noise and the refining of the palette, half the
// processor time of speed 5 on full-motion frames for 1 dB less (44.8 to 43.8 dB on FFmpeg's
// testsrc2). Without the map, dithering reaches flat areas too, so it is lighter: 0.2 gave 0.4 dB
// more than 0.4 and a file 3 % smaller, and still breaks up gradients.
Settings settingsFor(FrameQuantizer::Effort effort)
{
    return effort == FrameQuantizer::Effort::Quick ? Settings{8, 0.2f} : Settings{5, 0.4f};
}

struct AttrDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct ImageDeleter {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct ResultDeleter {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
using Attr = std::unique_ptr<liq_attr, AttrDeleter>;
using Image = std::unique_ptr<liq_image, ImageDeleter>;
using Result = std::unique_ptr<liq_result, ResultDeleter>;

// No minimum quality: a picture below it would get its best palette anyway, and a minimum only
// makes the library refuse such a picture after the whole search, to be searched again (nearly
// every full-motion frame falls below 90: that was a third of an export's time).
Attr makeAttr(int colours, int speed)
{
    Attr attr(liq_attr_create());
    if (!attr || liq_set_quality(attr.get(), 0, FrameQuantizer::kTargetQuality) ||
        liq_set_max_colors(attr.get(), colours) || liq_set_speed(attr.get(), speed))
        return nullptr;
    return attr;
}

void fail(QString* failure, const QString& text)
{
    if (failure)
        *failure = text;
}

} // namespace

QImage FrameQuantizer::opaqueRgbx(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGBX8888);
    QImage opaque(picture.size(), QImage::Format_RGBX8888);
    if (opaque.isNull())
        return opaque;
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, picture);
    return opaque;
}

std::optional<IndexedFrame> FrameQuantizer::quantize(const QImage& picture, QString* failure)
{
    if (picture.isNull()) {
        fail(failure, QStringLiteral("The picture is empty."));
        return std::nullopt;
    }
    const QImage rgbx = opaqueRgbx(picture);
    if (rgbx.isNull()) {
        fail(failure, QStringLiteral("Out of memory for a GIF frame."));
        return std::nullopt;
    }
    return quantizePixels(rgbx, {}, kColours, Effort::Thorough, failure);
}

std::optional<IndexedFrame> FrameQuantizer::quantizeChange(const QImage& pixels,
                                                           const std::vector<uint8_t>& changed,
                                                           Effort effort, QString* failure)
{
    const size_t count = size_t(pixels.width()) * size_t(pixels.height());
    if (pixels.isNull() || pixels.format() != QImage::Format_RGBX8888 || changed.size() != count) {
        fail(failure, QStringLiteral("The changed pixels are not a picture."));
        return std::nullopt;
    }
    const bool keepsPixels = std::find(changed.begin(), changed.end(), 0) != changed.end();
    if (!keepsPixels)
        return quantizePixels(pixels, {}, kColours, effort, failure);
    // One entry is left for transparency. For a small change the colours are chosen for the
    // changed pixels alone. Full motion (Quick) has them chosen for the whole rectangle, where
    // nearly every pixel changed anyway: error diffusion runs over the kept pixels too, and a
    // palette that leaves them out maps them far off and carries that error into the changed
    // pixels beside them (0.6 dB less on FFmpeg's testsrc2).
    std::vector<uint8_t> importance;
    if (effort == Effort::Thorough) {
        importance.resize(count);
        std::transform(changed.begin(), changed.end(), importance.begin(),
                       [](uint8_t c) { return c ? uint8_t(255) : uint8_t(0); });
    }
    std::optional<IndexedFrame> frame =
        quantizePixels(pixels, std::move(importance), kColours - 1, effort, failure);
    if (!frame)
        return frame;
    frame->transparentIndex = int(frame->palette.size());
    frame->palette.push_back(qRgb(0, 0, 0));
    for (size_t i = 0; i < count; ++i)
        if (!changed[i])
            frame->indices[i] = uint8_t(frame->transparentIndex);
    return frame;
}

std::optional<IndexedFrame> FrameQuantizer::quantizePixels(const QImage& rgbx,
                                                           std::vector<uint8_t> importance,
                                                           int colours, Effort effort,
                                                           QString* failure)
{
    const Settings settings = settingsFor(effort);
    const int width = rgbx.width();
    const int height = rgbx.height();
    std::vector<const void*> rows(size_t(height), nullptr);
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = rgbx.constScanLine(y);

    Attr attr = makeAttr(colours, settings.speed);
    if (!attr) {
        fail(failure, QStringLiteral("The colour quantiser could not be set up."));
        return std::nullopt;
    }
    // The library takes non-const rows but only reads them.
    Image image(
        liq_image_create_rgba_rows(attr.get(), const_cast<void**>(rows.data()), width, height, 0));
    if (!image || (!importance.empty() &&
                   liq_image_set_importance_map(image.get(), importance.data(), importance.size(),
                                                LIQ_COPY_PIXELS) != LIQ_OK)) {
        fail(failure, QStringLiteral("The colour quantiser refused the picture."));
        return std::nullopt;
    }
    liq_result* raw = nullptr;
    const liq_error status = liq_image_quantize(image.get(), attr.get(), &raw);
    Result result(raw);
    if (status != LIQ_OK || !result) {
        fail(failure, QStringLiteral("The colour quantiser failed (%1).").arg(int(status)));
        return std::nullopt;
    }

    IndexedFrame frame;
    frame.size = QSize(width, height);
    frame.indices.resize(size_t(width) * size_t(height));
    std::vector<unsigned char*> out(size_t(height), nullptr);
    for (int y = 0; y < height; ++y)
        out[size_t(y)] = frame.indices.data() + size_t(y) * size_t(width);
    liq_set_dithering_level(result.get(), settings.ditheringLevel);
    if (liq_write_remapped_image_rows(result.get(), image.get(), out.data()) != LIQ_OK) {
        fail(failure, QStringLiteral("The colour quantiser could not map the picture."));
        return std::nullopt;
    }
    // Read after remapping: the palette is refined while the pixels are mapped.
    const liq_palette* palette = liq_get_palette(result.get());
    frame.palette.reserve(palette->count);
    for (unsigned i = 0; i < palette->count; ++i) {
        const liq_color& c = palette->entries[i];
        frame.palette.push_back(qRgb(c.r, c.g, c.b));
    }
    return frame;
}

} // namespace scrivlet
