// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed inputs of the fuzz targets with the project's own writers, so the seeds are
// what our files really hold and follow the format when it changes:
//
//   build-fuzz/fuzz/fuzz_seeds fuzz/corpus
//
// writes corpus/fuzz_color (a colour archive of each kind) and corpus/fuzz_archive (a graphics
// archive of each kind of mark, one of all of them, one in XML form, and image archives
// holding a tiny PNG and a tiny TIFF picture) and corpus/fuzz_document (saved documents with and
// without marks, and the large or lying inputs of writeLargeDocumentSeeds) and corpus/fuzz_png
// (small PNGs of each kind our writer and Qt's write, with and without colour profile and
// density). Every seed is a few hundred bytes to a few KB, but for a long text (60 KB) and a long
// pen stroke (about 860 KB).
#include "FuzzSupport.h"

#include "model/content/Image.h"
#include "model/content/ImageArchive.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/Graphic.h"
#include "model/marks/MarkArchive.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/base/core/IndexSet.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/formats/image/PngWriter.h"
#include "platform/formats/plist/PlistNodes.h"
#include "support/PngChunks.h"

#include <plist/plist.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace scrivlet;

namespace {

using Marks = std::vector<std::shared_ptr<Graphic>>;

class SeedFolder {
public:
    explicit SeedFolder(const QString& path) : m_dir(path) { m_ok = QDir().mkpath(path); }

    void write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            m_ok = false;
            return;
        }
        std::printf("%6lld  %s\n", static_cast<long long>(bytes.size()),
                    qPrintable(file.fileName()));
    }
    // A seed that a writer could not make is a failure of the run, not a missing file.
    void write(const QString& name, const std::optional<QByteArray>& bytes, const QString& error)
    {
        if (!bytes) {
            std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(name), qPrintable(error));
            m_ok = false;
            return;
        }
        write(name, *bytes);
    }
    bool ok() const { return m_ok; }

private:
    QDir m_dir;
    bool m_ok = false;
};

// A mark of kind T away from every default: its own colour, size, shadow and handles.
template <typename T> std::shared_ptr<T> styled(double size, bool shadow)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create({1, 1}));
    mark->setColor(Color::rgb(0.25, 0.5, 0.75, 0.5, ColorSpace::CalibratedRGB));
    mark->setSize(size);
    mark->setHasShadow(shadow);
    HandleArray handles;
    for (int i = 0; i < mark->numberOfHandles(); ++i)
        handles[size_t(i)] = Point(4.5 + 6 * i, 3.25 + 2 * i);
    mark->setHandles(handles);
    return mark;
}

Marks everyKind()
{
    auto arrow = styled<ArrowNormal>(2, true);
    arrow->setIsInverted(true);
    auto pen = styled<Pen>(1, false);
    pen->setPoints({{1, 1}, {4.5, 2}, {8, 7.25}, {12, 3}});
    auto text = styled<Text>(1, true);
    text->setContents(QStringLiteral("Two\nlines ✓"));
    text->setFontName(QStringLiteral("DejaVu Sans"));
    text->setIsItalic(true);
    text->setIsBold(true);
    text->setHasOutline(true);
    text->setHasUserSpecifiedWidth(true);
    text->setTextContainerWidth(40.5);
    return {arrow, styled<ArrowLine>(0, false), styled<ShapeRectangle>(1, true),
            styled<ShapeCircle>(2, false), styled<OverlayRectangle>(0, true),
            styled<OverlayCircle>(1, false), pen, styled<Pixelate>(2, true), text,
            // A text never edited: no "textContainerWidth".
            styled<Text>(0, false)};
}

std::optional<QByteArray> graphicsArchive(const Marks& marks, QString* error)
{
    std::vector<std::unique_ptr<MarkArchive>> coded;
    ArchiveArray array(ArchiveArray::Class::MutableArray);
    for (const auto& mark : marks) {
        coded.push_back(std::make_unique<MarkArchive>(*mark));
        array.appendObject(*coded.back());
    }
    const auto bytes = KeyedArchiver::archiveRoot(array, error);
    if (!bytes)
        return std::nullopt;
    return QByteArray(1, 'G') + *bytes;
}

// The XML form of a binary property list, which the unarchiver reads too.
QByteArray toXml(const QByteArray& binary)
{
    plist_t list = nullptr;
    plist_from_bin(binary.constData(), uint32_t(binary.size()), &list);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(list, &xml, &length);
    const QByteArray bytes(xml, qsizetype(length));
    std::free(xml);
    plist_free(list);
    return bytes;
}

// A 3 × 2 picture at two pixels per point, pixels all different, some half transparent.
Picture tinyPicture()
{
    QImage pixels(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            pixels.setPixelColor(x, y, QColor(80 * x, 120 * y, 40 + 50 * x, x == 1 ? 128 : 255));
    return Picture::fromPixels(pixels, 2);
}

// The first data node under `node`, depth first.
plist_t firstData(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DATA:
        return node;
    case PLIST_ARRAY:
        for (plist_t item : PlistNodes::arrayItems(node))
            if (plist_t found = firstData(item))
                return found;
        return nullptr;
    case PLIST_DICT:
        for (const auto& entry : PlistNodes::dictItems(node))
            if (plist_t found = firstData(entry.value))
                return found;
        return nullptr;
    default:
        return nullptr;
    }
}

// An image archive whose bitmap is `bitmap` instead of the PNG the writer stores: the only data
// in an image archive is the bitmap, so the first data node is the one to replace.
std::optional<QByteArray> withBitmap(const QByteArray& archive, const QByteArray& bitmap)
{
    plist_t list = nullptr;
    plist_from_bin(archive.constData(), uint32_t(archive.size()), &list);
    const plist_t data = firstData(list);
    if (!data) {
        plist_free(list);
        return std::nullopt;
    }
    plist_set_data_val(data, bitmap.constData(), uint64_t(bitmap.size()));
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(list, &bin, &length);
    const QByteArray bytes(bin, qsizetype(length));
    std::free(bin);
    plist_free(list);
    return bytes;
}

std::optional<QByteArray> tiffOf(const QImage& pixels)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(pixels))
        return std::nullopt;
    return bytes;
}

void writeColorSeeds(SeedFolder& folder)
{
    const struct {
        const char* name;
        Color color;
    } colors[] = {
        // The default mark colour, and components that need the tagged float form.
        {"calibrated-rgb", Color::rgb(1, 231 / 255.0, 0, 1, ColorSpace::CalibratedRGB)},
        {"device-rgb", Color::rgb(0.1, 0.5, 0.9, 0.25, ColorSpace::DeviceRGB)},
        {"calibrated-white", Color::white(0.5, 0.75, ColorSpace::CalibratedWhite)},
        {"device-white", Color::white(1, 0, ColorSpace::DeviceWhite)},
    };
    for (const auto& c : colors)
        folder.write(QString::fromLatin1(c.name), LegacyColorCodec::encode(c.color));
}

void writeArchiveSeeds(SeedFolder& folder)
{
    QString error;
    const Marks marks = everyKind();
    for (const auto& mark : marks) {
        QString name = QStringLiteral("graphics-") + mark->graphicClass().name;
        const auto* text = dynamic_cast<const Text*>(mark.get());
        if (text && !text->textContainerWidth())
            name += QStringLiteral("-unedited");
        folder.write(name, graphicsArchive({mark}, &error), error);
    }
    folder.write(QStringLiteral("graphics-empty"), graphicsArchive({}, &error), error);
    folder.write(QStringLiteral("graphics-all"), graphicsArchive(marks, &error), error);
    // The XML form is five times the size of the binary one: one arrow is enough to show the
    // fuzzer its shape.
    if (const auto arrow = graphicsArchive({marks.front()}, &error))
        folder.write(QStringLiteral("graphics-ArrowNormal-xml"),
                     QByteArray(1, 'G') + toXml(arrow->mid(1)));

    Image image(tinyPicture(), &fuzz::idlePool());
    image.setHasShadow(true);
    image.setPPI(144);
    const auto archive = ImageArchive::archive(image, &error);
    folder.write(QStringLiteral("image-png"),
                 archive ? std::optional(QByteArray(1, 'I') + *archive) : std::nullopt, error);
    if (!archive)
        return;
    const auto tiff = tiffOf(image.image().pixels());
    const auto tiffArchive = tiff ? withBitmap(*archive, *tiff) : std::nullopt;
    folder.write(QStringLiteral("image-tiff"),
                 tiffArchive ? std::optional(QByteArray(1, 'I') + *tiffArchive) : std::nullopt,
                 QStringLiteral("no TIFF writer (Qt's image format plugins)"));
}

// A saved document holding `picture` (the tiny one unless told), `marks`, export settings and an
// input type.
std::optional<QByteArray> savedDocument(const Marks& marks, InputType type, const QString& fileType,
                                        QString* error, const Picture& picture = tinyPicture(),
                                        double ppi = 0)
{
    Document document(&fuzz::idlePool());
    document.setImage(std::make_unique<Image>(picture, &fuzz::idlePool()));
    if (ppi > 0)
        document.image()->setPPI(ppi);
    auto exportSettings = std::make_unique<Export>(&document, QStringLiteral("Shot"));
    exportSettings->setFileType(fileType);
    document.setExport(std::move(exportSettings));
    document.setInputType(type);
    IndexSet indexes;
    for (size_t i = 0; i < marks.size(); ++i)
        indexes.add(i);
    document.insertGraphics(marks, indexes);
    Error failure;
    auto bytes = document.dataOfType(Document::typeName, &failure);
    if (!bytes)
        *error = failure.description;
    return bytes;
}

// `document` with the bitmap of its picture replaced by `bitmap`.
std::optional<QByteArray> withPictureBitmap(const QByteArray& document, const QByteArray& bitmap)
{
    plist_t root = nullptr;
    plist_from_bin(document.constData(), uint32_t(document.size()), &root);
    plist_t image = root ? plist_dict_get_item(root, "image") : nullptr;
    std::optional<QByteArray> archive;
    if (image && plist_get_node_type(image) == PLIST_DATA) {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(image, &length);
        archive = withBitmap(QByteArray(bytes, qsizetype(length)), bitmap);
    }
    std::optional<QByteArray> result;
    if (archive) {
        plist_set_data_val(image, archive->constData(), uint64_t(archive->size()));
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        result = QByteArray(bin, qsizetype(length));
        std::free(bin);
    }
    plist_free(root);
    return result;
}

// The inputs a review made by hand: a long pasted line, a long pen stroke, and pictures that
// claim far more than they hold.
void writeLargeDocumentSeeds(SeedFolder& folder)
{
    QString error;
    auto line = Text::descriptor().create(Point(20, 20));
    static_cast<Text&>(*line).setFontSize(20);
    static_cast<Text&>(*line).setContents(QStringLiteral("A long pasted line. ").repeated(3000));
    folder.write(QStringLiteral("document-long-text"),
                 savedDocument({line}, InputType::AreaSnapshot, Export::pngType, &error), error);

    auto stroke = Pen::descriptor().create(Point(1, 1));
    std::vector<Point> points;
    for (int i = 0; i < 15000; ++i)
        points.push_back(Point(1 + (i % 200) * 0.5, 1 + (i / 200) * 0.25));
    static_cast<Pen&>(*stroke).setPoints(points);
    folder.write(QStringLiteral("document-long-pen"),
                 savedDocument({stroke}, InputType::AreaSnapshot, Export::pngType, &error), error);

    const auto plain = savedDocument({}, InputType::AreaSnapshot, Export::pngType, &error);
    folder.write(QStringLiteral("document-png-header-16000"),
                 plain ? withPictureBitmap(*plain, test::pngClaiming(16000, 16000)) : std::nullopt,
                 QStringLiteral("no document to change"));
    folder.write(QStringLiteral("document-points-19999"),
                 savedDocument({}, InputType::AreaSnapshot, Export::pngType, &error,
                               tinyPicture().withPointSize(Size(19999, 19999)), 72),
                 error);
}

void writeDocumentSeeds(SeedFolder& folder)
{
    writeLargeDocumentSeeds(folder);
    QString error;
    folder.write(QStringLiteral("document-marks"),
                 savedDocument(everyKind(), InputType::AreaSnapshot, Export::pngType, &error),
                 error);
    folder.write(QStringLiteral("document-window-snapshot"),
                 savedDocument({}, InputType::WindowSnapshot, Export::jpegType, &error), error);
    folder.write(
        QStringLiteral("document-file-opened"),
        savedDocument({everyKind().back()}, InputType::FileOpened, Export::gifType, &error), error);
}

// Small PNGs of the kinds the decoder takes and of one it leaves (16 bits a channel): our
// writer's opaque and transparent files, Qt's for each format it writes differently, and one
// with a colour profile.
void writePngSeeds(SeedFolder& folder)
{
    QImage picture(23, 17, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qPremultiply(qRgba(x * 11, y * 15, (x ^ y) * 7, (x * y) % 256)));
    QImage opaque = picture.convertToFormat(QImage::Format_RGB32);
    QString error;
    const auto ours = [&](const QImage& image, int dpm) {
        return PngWriter::encode(image, dpm, dpm, &error);
    };
    folder.write(QStringLiteral("png-ours-opaque"), ours(opaque, 5669), error);
    folder.write(QStringLiteral("png-ours-alpha"), ours(picture, 0), error);
    const auto qt = [](const QImage& image) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "png").write(image);
        return png;
    };
    folder.write(QStringLiteral("png-qt-rgb"), qt(opaque));
    folder.write(QStringLiteral("png-qt-argb"), qt(picture.convertToFormat(QImage::Format_ARGB32)));
    folder.write(QStringLiteral("png-qt-grey"),
                 qt(opaque.convertToFormat(QImage::Format_Grayscale8)));
    folder.write(QStringLiteral("png-qt-palette"),
                 qt(picture.convertToFormat(QImage::Format_Indexed8)));
    folder.write(QStringLiteral("png-qt-mono"), qt(opaque.convertToFormat(QImage::Format_Mono)));
    folder.write(QStringLiteral("png-qt-16-bit"),
                 qt(opaque.convertToFormat(QImage::Format_RGBA64)));
    QImage profiled = opaque;
    profiled.setColorSpace(QColorSpace::DisplayP3);
    folder.write(QStringLiteral("png-qt-display-p3"), qt(profiled));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    fuzz::startApplication();
    SeedFolder color(root + QStringLiteral("/fuzz_color"));
    writeColorSeeds(color);
    SeedFolder archive(root + QStringLiteral("/fuzz_archive"));
    writeArchiveSeeds(archive);
    SeedFolder document(root + QStringLiteral("/fuzz_document"));
    writeDocumentSeeds(document);
    SeedFolder png(root + QStringLiteral("/fuzz_png"));
    writePngSeeds(png);
    return color.ok() && archive.ok() && document.ok() && png.ok() ? 0 : 1;
}
