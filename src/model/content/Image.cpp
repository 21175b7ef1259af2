// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/Image.h"

#include "model/ModelConstants.h"
#include "model/content/ImageOperations.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/base/core/Log.h"
#include "platform/base/core/NotificationCenter.h"

#include <QPainter>

#include <cmath>

namespace scrivlet {

const QString Image::scaleChangedNotification = QStringLiteral("ImageScaleChangedNotification");
const QString Image::imageKey = QStringLiteral("image");
const QString Image::scaleKey = QStringLiteral("scale");
const QString Image::ppiKey = QStringLiteral("PPI");

namespace {

// A crop never makes a bitmap wider or taller than this (a rectangle that large can only come
// from a fault upstream).
constexpr double kMaxCropSide = 65536;

// The factor a percentage stands for, in single precision as the stored sizes were always
// computed: 29 % is 0.28999999165534973, not 0.29.
double factorOf(double percent)
{
    return double(float(percent) / 100.0f);
}

bool isUsablePercent(double percent)
{
    const double factor = factorOf(percent);
    return std::isfinite(factor) && factor > 0;
}

} // namespace

Image::Image(Picture picture, WorkerPool* pool)
    : m_pool(pool ? pool : &WorkerPool::shared()), m_receiver(std::make_unique<QObject>())
{
    setImage(picture);
    m_ppi = ppiOf(m_image);
    Log::debug(logs::category, QStringLiteral("PPI: %1").arg(QString::number(m_ppi, 'g', 15)));
}

Image::~Image()
{
    Log::debug(logs::category, logs::dealloc(Log::describe("Image", this)));
}

double Image::ppiOf(const Picture& picture)
{
    if (picture.isNull() || !(picture.pointSize().width > 0))
        return 72;
    const double ppi = picture.pixelsWide() * 72.0 / picture.pointSize().width;
    return std::isfinite(ppi) && ppi > 0 ? ppi : 72;
}

void Image::setImage(const Picture& picture)
{
    if (picture.pixels().cacheKey() == m_image.pixels().cacheKey() &&
        picture.pointSize() == m_image.pointSize())
        return;
    ChangeScope scope(*this, imageKey);
    m_image = picture;
    replacePixelated();
}

void Image::replacePixelated()
{
    m_pixelated = Picture();
    ++m_generation;
    generatePixelatedImageOnBackgroundThread();
}

const Picture& Image::pixelatedImage()
{
    if (m_pixelated.isNull() && !m_image.isNull())
        m_pixelated = pixelateImage(m_image);
    return m_pixelated;
}

void Image::generatePixelatedImageOnBackgroundThread()
{
    if (m_image.isNull())
        return;
    // The job works on its own copy of the picture (shared pixels, never written), so the main
    // thread may replace m_image while it runs.
    const Picture source = m_image;
    const uint64_t generation = m_generation;
    m_pool->run(
        m_receiver.get(), [source] { return pixelateImage(source); },
        [this, generation](Picture result) {
            if (generation == m_generation)
                m_pixelated = std::move(result);
        });
}

void Image::setHasShadow(bool on)
{
    if (on == m_hasShadow)
        return;
    ChangeScope scope(*this, keys::hasShadow);
    m_hasShadow = on;
}

void Image::setScale(double percent)
{
    if (!isUsablePercent(percent)) {
        Log::warning(logs::category, QStringLiteral("Refused scale %1").arg(percent));
        return;
    }
    // From the current size, so 100 → 50 → 100 comes back to the first size.
    const double oldFactor = factorOf(m_scale);
    const double newFactor = factorOf(percent);
    const Size size = m_image.pointSize();
    m_image = m_image.withPointSize(
        {size.width / oldFactor * newFactor, size.height / oldFactor * newFactor});
    replacePixelated();
    {
        ChangeScope scope(*this, scaleKey);
        m_scale = percent;
    }
    NotificationCenter::defaultCenter().post(scaleChangedNotification, this);
}

void Image::setDecodedScale(const Value& scale)
{
    const double percent = scale.isNumber() ? scale.toDouble() : 0;
    m_scale = isUsablePercent(percent) ? percent : 100;
}

Picture Image::cropToRect(const Rect& rect)
{
    const Rect r = rect.standardized();
    // The source's own pixels per point, never the screen's: cropping a 2x capture keeps every
    // pixel of the area.
    const double sx = m_image.pixelsPerPointX();
    const double sy = m_image.pixelsPerPointY();
    const double width = std::round(r.width() * sx);
    const double height = std::round(r.height() * sy);
    if (m_image.isNull() || !(width >= 1 && height >= 1) || width > kMaxCropSide ||
        height > kMaxCropSide) {
        Log::warning(
            logs::category,
            QStringLiteral("Refused crop to %1 x %2 points").arg(r.width()).arg(r.height()));
        return m_image;
    }
    QImage pixels(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull()) {
        Log::warning(logs::category, QStringLiteral("No memory to crop"));
        return m_image;
    }
    pixels.fill(Qt::transparent);
    {
        // Bitmap rows run top down, so the rectangle's top edge (maxY) is the first source row.
        const QRectF source(r.minX() * sx, (m_image.pointSize().height - r.maxY()) * sy,
                            r.width() * sx, r.height() * sy);
        QPainter painter(&pixels);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), m_image.pixels(), source);
    }
    const Picture cropped(std::move(pixels), r.size);
    setImage(cropped);
    setHasShadow(false);
    m_scale = 100; // the crop is the new 100 %, deliberately not announced
    NotificationCenter::defaultCenter().post(scaleChangedNotification, this);
    return cropped;
}

Value Image::value(const QString& key) const
{
    if (key == imageKey)
        return Value::custom(m_image);
    if (key == scaleKey)
        return m_scale;
    if (key == keys::hasShadow)
        return m_hasShadow;
    if (key == ppiKey)
        return m_ppi;
    return Observable::value(key);
}

bool Image::setValue(const QString& key, const Value& v)
{
    if (key == imageKey && v.custom<Picture>()) {
        setImage(*v.custom<Picture>());
        return true;
    }
    if (key == scaleKey && v.isNumber()) {
        setScale(v.toDouble());
        return true;
    }
    if (key == keys::hasShadow && v.isNumber()) {
        setHasShadow(v.toBool());
        return true;
    }
    return Observable::setValue(key, v);
}

} // namespace scrivlet
