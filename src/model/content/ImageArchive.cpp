// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/ImageArchive.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/ArchivedValue.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/archive/KeyedEncodable.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/archive/PointText.h"
#include "platform/formats/image/PictureReader.h"
#include "platform/formats/image/PngChunk.h"
#include "platform/formats/image/PngWriter.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace scrivlet {

namespace {

const QString imageClassName = QStringLiteral("Image");
const QString pictureClassName = QStringLiteral("NSImage");
const QString bitmapClassName = QStringLiteral("NSBitmapImageRep");
const QString objectClassName = QStringLiteral("NSObject");

const QString representationsKey = QStringLiteral("NSReps");
const QString pictureSizeKey = QStringLiteral("NSSize");
const QString bitmapDataKey = QStringLiteral("NSTIFFRepresentation");

// The first element of an "NSReps" entry: 0 for a representation stored in the archive, 1 for
// one that refers to a file, which we never follow.
constexpr qint64 storedRepresentation = 0;

const QByteArray pngSignature = QByteArrayLiteral("\x89PNG\r\n\x1a\n");

bool isTiff(const QByteArray& data)
{
    return data.startsWith(QByteArrayLiteral("II*\0")) ||
           data.startsWith(QByteArrayLiteral("MM\0*"));
}

bool isUsablePointSize(Size size)
{
    const auto usable = [](double side) {
        return std::isfinite(side) && side > 0 && side <= ImageArchive::kMaxPointSide;
    };
    return usable(size.width) && usable(size.height);
}

// Pixels per metre for `pixelsPerPoint`, as the PNG density chunk states it.
int dotsPerMetre(double pixelsPerPoint)
{
    const double dpm = std::round(pixelsPerPoint * 72 / 0.0254);
    return int(std::clamp(dpm, 1.0, double(INT_MAX)));
}

std::optional<QByteArray> pngOf(const Picture& picture, QString* error)
{
    // The density travels with the bitmap so a reader that ignores "NSSize" still shows the
    // picture at about its size.
    const int dpmX = dotsPerMetre(picture.pixelsPerPointX());
    const int dpmY = dotsPerMetre(picture.pixelsPerPointY());
    // A picture as it was read is stored as its file: encoding it again would take most of the
    // save's time and give the same pixels back. A file too large to store (ancillary chunks of
    // its own) is encoded afresh instead.
    if (const QByteArray& file = picture.encodedPng(); !file.isEmpty()) {
        auto png = PngChunk::withDensity(file, dpmX, dpmY);
        if (png && png->size() <= ImageArchive::kMaxPictureBytes)
            return png;
    }
    return PngWriter::encode(picture.pixels(), dpmX, dpmY, error);
}

class BitmapObject final : public KeyedEncodable {
public:
    explicit BitmapObject(QByteArray png) : m_png(std::move(png)) {}
    ArchiveClass archiveClass() const override
    {
        return {bitmapClassName, {QStringLiteral("NSImageRep"), objectClassName}};
    }
    void encode(KeyedArchiver& a) const override { a.encodeData(bitmapDataKey, m_png); }

private:
    QByteArray m_png;
};

class PictureObject final : public KeyedEncodable {
public:
    PictureObject(const BitmapObject& bitmap, Size size) : m_bitmap(bitmap), m_size(size) {}
    ArchiveClass archiveClass() const override { return {pictureClassName, {objectClassName}}; }
    void encode(KeyedArchiver& a) const override
    {
        ArchiveArray entry;
        entry.appendNumber(storedRepresentation).appendObject(m_bitmap);
        ArchiveArray representations;
        representations.appendArray(std::move(entry));
        a.encodeArray(representationsKey, representations);
        a.encodeString(pictureSizeKey, PointText::format({m_size.width, m_size.height}));
    }

private:
    const BitmapObject& m_bitmap;
    Size m_size;
};

class ImageObject final : public KeyedEncodable {
public:
    ImageObject(const ImageArchive::Parts& image, const PictureObject& picture)
        : m_image(image), m_picture(picture)
    {
    }
    ArchiveClass archiveClass() const override { return ImageArchive::archiveClass(); }
    void encode(KeyedArchiver& a) const override
    {
        a.encodeObject(Image::imageKey, m_picture);
        a.encodeBool(keys::hasShadow, m_image.hasShadow);
        // A whole percentage stays an integer, as a fresh Image's 100 always was.
        const double scale = m_image.scale;
        if (scale == std::trunc(scale) && std::abs(scale) < 1e15)
            a.encodeNumber(Image::scaleKey, qint64(scale));
        else
            a.encodeNumber(Image::scaleKey, scale);
        // Full precision: narrowed to single precision a PPI such as 72 × 1.1 would not read back
        // as the value the export sizes were computed from.
        a.encodeDouble(Image::ppiKey, m_image.ppi);
    }

private:
    const ImageArchive::Parts& m_image;
    const PictureObject& m_picture;
};

ImageArchive::Decoded failure(const QString& reason)
{
    return {nullptr, reason};
}

// The reason an object's read failed: the unarchiver's when it has one, else `otherwise`.
QString reasonOf(const KeyedDecoder& d, const QString& otherwise)
{
    return d.failed() ? d.error() : otherwise;
}

// The bitmap data of the first representation stored in the archive, or nullopt (the unarchiver
// has failed, or there is none).
std::optional<QByteArray> bitmapData(const KeyedDecoder& picture)
{
    const auto entries = picture.decodeArray(representationsKey, ImageArchive::kMaxRepresentations);
    if (!entries)
        return std::nullopt;
    for (const ArchivedValue& entry : *entries) {
        const auto parts = entry.toArray(2);
        if (!parts || parts->size() != 2)
            continue;
        const auto kind = (*parts)[0].toInt(0, 255);
        if (!kind || *kind != storedRepresentation)
            continue;
        const auto bitmap = (*parts)[1].toObject({bitmapClassName});
        if (!bitmap)
            continue;
        if (auto data = bitmap->decodeData(bitmapDataKey, ImageArchive::kMaxPictureBytes))
            return data;
    }
    return std::nullopt;
}

// The picture in an NSImage object, or why it cannot be had.
std::optional<Picture> decodePicture(const KeyedDecoder& picture, QString* error)
{
    const auto data = bitmapData(picture);
    const auto sizeText = picture.decodeString(pictureSizeKey, PointText::kMaxLength);
    if (picture.failed()) {
        *error = picture.error();
        return std::nullopt;
    }
    if (!data) {
        *error = QStringLiteral("the picture holds no bitmap");
        return std::nullopt;
    }
    std::optional<Point> size;
    if (sizeText) {
        size = PointText::parse(*sizeText);
        if (!size) {
            *error = QStringLiteral("the picture's size \"%1\" is not a size").arg(*sizeText);
            return std::nullopt;
        }
    }
    if (isTiff(*data) && !QImageReader::supportedImageFormats().contains("tiff")) {
        *error = QStringLiteral("the picture is a TIFF bitmap, and TIFF cannot be read here "
                                "(Qt's TIFF image plugin is not installed)");
        return std::nullopt;
    }
    if (!data->startsWith(pngSignature) && !isTiff(*data)) {
        *error = QStringLiteral("the picture's bitmap is neither PNG nor TIFF");
        return std::nullopt;
    }
    PictureReadResult read = PictureReader::readData(*data);
    if (!read.ok()) {
        *error = QStringLiteral("the picture's bitmap cannot be decoded (%1)").arg(read.message);
        return std::nullopt;
    }
    const Size points = size ? Size(size->x, size->y) : read.picture.pointSize();
    if (!isUsablePointSize(points)) {
        *error = QStringLiteral("the picture's size of %1 × %2 points is not usable")
                     .arg(points.width)
                     .arg(points.height);
        return std::nullopt;
    }
    return read.picture.withPointSize(points);
}

} // namespace

ArchiveClass ImageArchive::archiveClass()
{
    return {imageClassName, {objectClassName}};
}

QStringList ImageArchive::classNames()
{
    return {imageClassName};
}

ImageArchive::Parts ImageArchive::partsOf(const Image& image)
{
    return {image.image(), image.hasShadow(), image.scale(), image.PPI()};
}

std::optional<QByteArray> ImageArchive::archive(const Image& image, QString* error)
{
    return archive(partsOf(image), error);
}

std::optional<QByteArray> ImageArchive::archive(const Parts& image, QString* error)
{
    QString reason;
    const Picture& picture = image.picture;
    // Nothing is written that reading would refuse: the save fails instead.
    if (picture.isNull())
        reason = QStringLiteral("the image has no picture");
    else if (!isUsablePointSize(picture.pointSize()))
        reason = QStringLiteral("the picture's size of %1 × %2 points cannot be stored")
                     .arg(picture.pointSize().width)
                     .arg(picture.pointSize().height);
    else if (qint64(picture.pixelsWide()) * picture.pixelsHigh() >
             DocumentLimits::kMaxPicturePixels)
        reason = QStringLiteral("a picture of %1 × %2 pixels is larger than a document holds")
                     .arg(picture.pixelsWide())
                     .arg(picture.pixelsHigh());
    else if (!(image.ppi >= kMinPPI && image.ppi <= kMaxPPI))
        reason = QStringLiteral("a PPI of %1 cannot be stored").arg(image.ppi);
    else if (!(std::abs(image.scale) <= kMaxScale))
        reason = QStringLiteral("a scale of %1 cannot be stored").arg(image.scale);
    std::optional<QByteArray> png;
    if (reason.isEmpty())
        png = pngOf(picture, &reason);
    if (!png) {
        if (error)
            *error = reason;
        return std::nullopt;
    }
    if (png->size() > kMaxPictureBytes) {
        if (error)
            *error = QStringLiteral("the picture's PNG of %1 bytes is larger than a document holds")
                         .arg(png->size());
        return std::nullopt;
    }
    const BitmapObject bitmap(std::move(*png));
    const PictureObject pictureObject(bitmap, picture.pointSize());
    return KeyedArchiver::archiveRoot(ImageObject(image, pictureObject), error);
}

ImageArchive::Decoded ImageArchive::unarchive(const QByteArray& bytes, WorkerPool* pool)
{
    auto opened = KeyedUnarchiver::open(bytes);
    if (!opened.archive)
        return failure(opened.error);
    const auto root = opened.archive->decodeRootObject(classNames());
    if (!root)
        return failure(opened.archive->failed() ? opened.archive->error()
                                                : QStringLiteral("the archive holds no image"));
    return decodeImage(*root, pool);
}

ImageArchive::Decoded ImageArchive::decodeImage(const KeyedDecoder& d, WorkerPool* pool)
{
    if (!classNames().contains(d.className()))
        return failure(QStringLiteral("\"%1\" is not an image").arg(d.className()));
    const auto pictureObject = d.decodeObject(Image::imageKey, {pictureClassName});
    if (!pictureObject)
        return failure(reasonOf(d, QStringLiteral("the image has no picture")));
    QString why;
    const auto picture = decodePicture(*pictureObject, &why);
    if (!picture)
        return failure(why);

    const bool hasShadow = d.decodeBool(keys::hasShadow).value_or(false);
    const auto scale = d.decodeNumber(Image::scaleKey, {-kMaxScale, kMaxScale});
    const auto ppi = d.decodeDouble(Image::ppiKey, {kMinPPI, kMaxPPI});
    if (d.failed())
        return failure(d.error());

    auto image = std::make_unique<Image>(*picture, pool);
    image->setHasShadow(hasShadow);
    image->setDecodedScale(scale.value_or(Value()));
    // Without a stored PPI the Image keeps the one its picture gives (never 0, which would make
    // an export bitmap of no pixels). That one comes from the file as well (its pixels over
    // "NSSize"), so it must pass the range a stored one does: three pixels over
    // "{0.001, 0.001}" would otherwise give 216,000, an export bitmap 3,000 times the point size
    // and a document that cannot be saved again.
    if (ppi)
        image->setPPI(*ppi);
    else if (!(image->PPI() >= kMinPPI && image->PPI() <= kMaxPPI))
        return failure(QStringLiteral("the picture's %1 pixels over %2 points give a PPI of %3, "
                                      "outside %4-%5")
                           .arg(picture->pixelsWide())
                           .arg(picture->pointSize().width)
                           .arg(image->PPI())
                           .arg(kMinPPI)
                           .arg(kMaxPPI));
    return {std::move(image), {}};
}

} // namespace scrivlet
