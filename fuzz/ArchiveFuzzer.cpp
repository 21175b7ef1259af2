// SPDX-License-Identifier: GPL-3.0-or-later
// The keyed archives inside a document: its "graphics" (an array of marks) and its "image" (the
// picture with its scale, shadow and PPI). An input whose first byte is 'I' is read as an image
// archive, any other as a graphics archive; the rest of the input is the archive. Sharing one
// target lets the fuzzer carry what it learns about the archive format from one to the other.
//
// Besides not crashing, reading must answer something a document can live with: what opens must
// save again (a document that opens but cannot be saved loses the user's marks), the saved form
// must read back as what was opened, and the marks must draw.
#include "FuzzSupport.h"
#include "PlistMutator.h"

#include "model/content/Image.h"
#include "model/content/ImageArchive.h"
#include "model/document/Document.h"
#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"
#include "model/marks/MarkArchive.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/archive/KeyedUnarchiver.h"

#include <plist/plist.h>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

using namespace scrivlet;

namespace {

using Marks = std::vector<std::shared_ptr<Graphic>>;

// As many marks as a document reads.
constexpr qsizetype kMaxMarks = Document::kMaxGraphics;
// Pictures up to this many pixels are written again and compared; larger ones (which only a
// header can claim within the fuzzer's input sizes) would spend the run in PNG encoding.
constexpr qint64 kMaxComparedPixels = 512 * 512;
// The canvas the marks draw on, in points.
constexpr int kCanvasSide = 32;

// The marks of a graphics archive, as a document reads them: all of them or none.
std::optional<Marks> readMarks(const QByteArray& bytes, QString* error)
{
    auto opened = KeyedUnarchiver::open(bytes);
    if (!opened.archive) {
        *error = opened.error;
        return std::nullopt;
    }
    const auto decoders = opened.archive->decodeRootObjects(MarkArchive::classNames(), kMaxMarks);
    if (!decoders) {
        *error = opened.archive->error();
        return std::nullopt;
    }
    Marks marks;
    for (const KeyedDecoder& decoder : *decoders) {
        auto mark = MarkArchive::decodeMark(decoder, error);
        if (!mark)
            return std::nullopt;
        marks.push_back(std::move(mark));
    }
    if (opened.archive->failed()) {
        *error = opened.archive->error();
        return std::nullopt;
    }
    return marks;
}

std::optional<QByteArray> writeMarks(const Marks& marks, QString* error)
{
    std::vector<std::unique_ptr<MarkArchive>> coded;
    ArchiveArray array(ArchiveArray::Class::MutableArray);
    for (const auto& mark : marks) {
        coded.push_back(std::make_unique<MarkArchive>(*mark));
        array.appendObject(*coded.back());
    }
    return KeyedArchiver::archiveRoot(array, error);
}

// The XML form of a binary property list, for reports.
QString toXml(const QByteArray& binary)
{
    plist_t list = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &list);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(list, &xml, &length);
    const QString text = QString::fromUtf8(xml, qsizetype(length));
    std::free(xml);
    plist_free(list);
    return text;
}

// The first mark that was saved differently the second time, as both archives in XML.
QString firstDifference(const Marks& first, const Marks& second)
{
    QString error;
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        const auto a = writeMarks({first[i]}, &error);
        const auto b = writeMarks({second[i]}, &error);
        if (a && b && toXml(*a) != toXml(*b))
            return QStringLiteral("mark %1 (%2) was saved as\n%3\nand after reading as\n%4")
                .arg(i)
                .arg(first[i]->graphicClass().name, toXml(*a), toXml(*b));
    }
    const auto a = writeMarks(first, &error);
    const auto b = writeMarks(second, &error);
    return QStringLiteral(
               "no single mark differs; the marks were saved as\n%1\nand after reading as\n%2")
        .arg(a ? toXml(*a) : error, b ? toXml(*b) : error);
}

// The picture a pixelate mark paints from.
Image& canvasImage()
{
    static Image image = [] {
        QImage pixels(kCanvasSide, kCanvasSide, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < kCanvasSide; ++y)
            for (int x = 0; x < kCanvasSide; ++x)
                pixels.setPixel(x, y, qRgb(x * 8, y * 8, (x + y) * 4));
        return Image(Picture::fromPixels(pixels), &fuzz::idlePool());
    }();
    return image;
}

void drawMarks(const Marks& marks)
{
    QImage canvas(kCanvasSide, kCanvasSide, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    GraphicsContext gc(painter, kCanvasSide, 1);
    const DrawingTarget target{nullptr, &canvasImage(), canvasImage().image().pointSize()};
    for (const auto& mark : marks) {
        const Rect bounds = mark->drawingBounds();
        fuzz::require(!std::isnan(bounds.origin.x) && !std::isnan(bounds.origin.y) &&
                          !std::isnan(bounds.size.width) && !std::isnan(bounds.size.height),
                      "a decoded mark has drawing bounds", mark->graphicClass().name);
        mark->isContentsUnderPoint(Point(kCanvasSide / 2.0, kCanvasSide / 2.0));
        mark->drawContentsInView(gc, target, false, false);
    }
}

void readGraphics(const QByteArray& bytes)
{
    QString error;
    const std::optional<Marks> marks = readMarks(bytes, &error);
    if (!marks)
        return;

    const std::optional<QByteArray> saved = writeMarks(*marks, &error);
    fuzz::require(saved.has_value(), "marks that open can be saved", error);
    const std::optional<Marks> reopened = readMarks(*saved, &error);
    fuzz::require(reopened.has_value(), "saved marks open again", error);
    fuzz::require(reopened->size() == marks->size(), "saved marks open as many marks");
    const std::optional<QByteArray> savedAgain = writeMarks(*reopened, &error);
    // Compared as XML: libplist may lay out the same list differently from one call to the next
    // (which equal values it stores once), so the binary bytes of two equal saves can differ.
    fuzz::require(savedAgain && toXml(*savedAgain) == toXml(*saved),
                  "saved marks open as the marks that were saved",
                  firstDifference(*marks, *reopened));

    drawMarks(*marks);
    // A text read from a file fits its box at the next turn of the event loop: run that turn
    // while the marks are alive, as the editor would.
    QCoreApplication::processEvents();
}

QString describe(const Image& image)
{
    const Picture& p = image.image();
    return QStringLiteral("%1 × %2 px, %3 × %4 pt, PPI %5, scale %6, shadow %7")
        .arg(p.pixelsWide())
        .arg(p.pixelsHigh())
        .arg(p.pointSize().width, 0, 'g', 17)
        .arg(p.pointSize().height, 0, 'g', 17)
        .arg(image.PPI(), 0, 'g', 17)
        .arg(image.scale(), 0, 'g', 17)
        .arg(image.hasShadow());
}

// The same picture as it draws. Qt premultiplies every pixel before drawing it, and pictures read
// from PNG (the saved form) are kept premultiplied, so a picture that arrived unpremultiplied (a
// TIFF whose alpha is unassociated or of no stated kind) comes back with the colour of its partly
// transparent pixels rounded to what their alpha can show; no drawing tells the two apart.
bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void readImage(const QByteArray& bytes)
{
    const ImageArchive::Decoded decoded = ImageArchive::unarchive(bytes, &fuzz::idlePool());
    if (!decoded.image)
        return;
    const Image& image = *decoded.image;
    fuzz::require(!image.image().isNull(), "a decoded image has a picture", describe(image));
    fuzz::require(std::isfinite(image.PPI()) && image.PPI() >= ImageArchive::kMinPPI &&
                      image.PPI() <= ImageArchive::kMaxPPI,
                  "a decoded image has a PPI within 1-10,000", describe(image));
    fuzz::require(std::isfinite(image.scale()) && image.scale() > 0,
                  "a decoded image has a positive scale", describe(image));
    if (qint64(image.image().pixelsWide()) * image.image().pixelsHigh() > kMaxComparedPixels)
        return;

    QString error;
    const std::optional<QByteArray> saved = ImageArchive::archive(image, &error);
    fuzz::require(saved.has_value(), "an image that opens can be saved",
                  describe(image) + QStringLiteral(": ") + error);
    const ImageArchive::Decoded reopened = ImageArchive::unarchive(*saved, &fuzz::idlePool());
    fuzz::require(reopened.image != nullptr, "a saved image opens again",
                  describe(image) + QStringLiteral(": ") + reopened.error);
    const Image& again = *reopened.image;
    fuzz::require(samePixels(again.image().pixels(), image.image().pixels()) &&
                      again.image().pointSize() == image.image().pointSize() &&
                      again.PPI() == image.PPI() && again.scale() == image.scale() &&
                      again.hasShadow() == image.hasShadow(),
                  "a saved image opens as the image that was saved",
                  describe(image) + QStringLiteral(" came back as ") + describe(again));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray archive = fuzz::bytesOf(data + 1, size - 1);
    if (data[0] == 'I')
        readImage(archive);
    else
        readGraphics(archive);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    return fuzz::PlistMutator::mutateInput(data, size, maxSize, seed, 1);
}
