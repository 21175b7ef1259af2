// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/Document.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/Video.h"
#include "model/export/Export.h"
#include "model/marks/ShapeRectangle.h"
#include "platform/base/files/PrivateFolder.h"
#include "platform/formats/plist/PlistNodes.h"
#include "platform/formats/plist/PlistPtr.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"
#include "support/PngChunks.h"
#include "support/SettingsGuard.h"
#include "support/TestMovie.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scrivlet;
using scrivlet::test::ManualPool;

namespace {

// Each pixel's red and green come from its x and y, taken modulo 256 to stay in byte range, so any
// shift or flip after a round trip changes the compared pixels; the ratio is passed on to
// Picture::fromPixels.
Picture picture(int w, int h, double ratio = 1, bool clearCorner = false)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, 90));
    // With clearCorner set, a ratio by ratio block at the bottom left is made fully transparent;
    // for a 20 by 20 picture at ratio 2 that is rows 18 and 19, columns 0 and 1.
    if (clearCorner) {
        // The bottom-left point (the last rows of the bitmap).
        for (int y = h - int(ratio); y < h; ++y)
            for (int x = 0; x < int(ratio); ++x)
                image.setPixel(x, y, 0);
    }
    return Picture::fromPixels(image, ratio);
}

// The outer dictionary of a saved document, read with libplist alone.
struct Outer {
    // PlistPtr owns the parsed tree, so the whole tree is released with this object.
    PlistPtr root;
    // Sorting the keys makes the comparison independent of the order of the dictionary's entries.
    QStringList keys() const
    {
        QStringList names;
        for (const auto& entry : PlistNodes::dictItems(root.get()))
            names << QString::fromUtf8(entry.key);
        names.sort();
        return names;
    }
    plist_t item(const char* key) const { return plist_dict_get_item(root.get(), key); }
    uint64_t integer(const char* key) const
    {
        // n starts at zero, which is what is returned if the call leaves it unset.
        uint64_t n = 0;
        plist_get_uint_val(item(key), &n);
        return n;
    }
    // The bytes are copied into a QByteArray, and the buffer libplist allocated is then released
    // with std::free.
    QByteArray data(const char* key) const
    {
        char* bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(item(key), &bytes, &length);
        QByteArray out(bytes, qsizetype(length));
        std::free(bytes);
        return out;
    }
};

Outer parse(const QByteArray& bytes)
{
    // raw starts as null, so the Outer holds no root when nothing is parsed; the five-entry test
    // checks root for exactly this.
    plist_t raw = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    return Outer{PlistPtr(raw)};
}

// A binary list as XML text, for comparing what two lists hold.
QByteArray xmlOf(const QByteArray& binary)
{
    const Outer list = parse(binary);
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(list.root.get(), &out, &length);
    QByteArray xml(out, qsizetype(length));
    std::free(out);
    return xml;
}

// Answers every alert with the button a test chose, and remembers what it was asked.
class ScriptedAlerts : public AlertPresenter {
public:
    // The answer is given before present returns, so a canClose callback has already run when
    // canClose returns in tests that use this presenter.
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        asked.push_back(alert);
        answer(button);
    }
    int button = 0;
    std::vector<Alert> asked;
};

class RecordingWindow : public DocumentWindow {
public:
    void showWindow() override {}
    // raised counts how often the document brings its window forward; the close test expects one
    // raise for each alert.
    void bringToFront() override { ++raised; }
    void closeWindow() override {}
    QObject* windowObject() const override { return nullptr; }
    int raised = 0;
};

class DocumentFileTest : public ::testing::Test {
public:
    DocumentFileTest()
    {
        // Removing the saved export type makes every test start from the default export type,
        // which the tests below expect to be PNG.
        Export::registerDefaults();
        UserDefaults::standard().remove(keys::exportFileType);
    }
    ~DocumentFileTest() override
    {
        AlertPresenter::setShared(nullptr);
        Document::installWindowFactory({});
        PrivateFolder::setTemporaryBaseForTesting({});
        // The loop ends only once close has taken each document out of the controller's list.
        auto& controller = DocumentController::shared();
        while (!controller.documents().empty())
            controller.documents().front()->close();
    }

protected:
    // A picture document with one mark of every kind, as a capture would make it.
    std::unique_ptr<Document> fullDocument()
    {
        // The picture is 60 by 40 pixels at ratio 2, shown at scale 50, with one mark from each
        // round-trip case inserted at indices 0 to n-1.
        auto doc = std::make_unique<Document>(&pool);
        doc->setImage(std::make_unique<Image>(picture(60, 40, 2), &pool));
        doc->commonSetupForURL(QStringLiteral("/captures/Shot.png"), InputType::WindowSnapshot);
        doc->image()->setScale(50);
        Document::GraphicList marks;
        for (const auto& c : scrivlet::test::roundTripCases)
            marks.push_back(c.make());
        IndexSet at;
        for (size_t i = 0; i < marks.size(); ++i)
            at.add(i);
        doc->insertGraphics(marks, at);
        return doc;
    }

    QByteArray save(Document& doc)
    {
        Error error;
        const auto bytes = doc.dataOfType(Document::typeName, &error);
        EXPECT_TRUE(bytes) << error.failureReason.toStdString();
        // On failure the error's reason is printed and an empty array is returned, so later checks
        // fail rather than crash.
        return bytes.value_or(QByteArray());
    }

    test::SettingsGuard m_settings{keys::exportFileType};
    ManualPool pool;
};

} // namespace

TEST_F(DocumentFileTest, TheSavedFormIsABinaryListOfFiveEntries)
{
    auto doc = fullDocument();
    const QByteArray bytes = save(*doc);
    // A binary property list starts with the bplist00 header.
    ASSERT_TRUE(bytes.startsWith("bplist00"));
    const Outer outer = parse(bytes);
    ASSERT_TRUE(outer.root);
    EXPECT_EQ(outer.keys(), (QStringList{"export", "graphics", "image", "inputType", "version"}));
    for (const char* key : {"export", "graphics", "image"})
        EXPECT_EQ(plist_get_node_type(outer.item(key)), PLIST_DATA) << key;
    EXPECT_EQ(outer.integer("inputType"), 2u);
    EXPECT_EQ(outer.integer("version"), 2u);
    for (const char* key : {"export", "graphics", "image"})
        EXPECT_TRUE(outer.data(key).startsWith("bplist00")) << key;
}

TEST_F(DocumentFileTest, EveryMarkAndThePictureComeBackFromTheFile)
{
    auto doc = fullDocument();
    const QByteArray bytes = save(*doc);

    Document read(&pool);
    Error error;
    ASSERT_TRUE(read.readFromData(bytes, Document::typeName, &error))
        << error.failureReason.toStdString();
    ASSERT_EQ(read.graphics().size(), doc->graphics().size());
    for (size_t i = 0; i < read.graphics().size(); ++i) {
        SCOPED_TRACE(scrivlet::test::roundTripCases[i].name);
        scrivlet::test::expectSameArchivedProperties(*doc->graphics()[i], *read.graphics()[i]);
    }
    ASSERT_TRUE(read.image());
    EXPECT_EQ(read.image()->image().pointSize(), doc->image()->image().pointSize());
    // Both pictures are converted to one premultiplied format, so only the pixel values are
    // compared, not the format each was read in.
    const auto premultiplied = [](const Document& d) {
        return d.image()->image().pixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    EXPECT_EQ(premultiplied(read), premultiplied(*doc));
    EXPECT_TRUE(read.image()->hasShadow());
    EXPECT_EQ(read.image()->scale(), 50);
    EXPECT_EQ(read.image()->PPI(), doc->image()->PPI());
    EXPECT_EQ(read.inputType(), InputType::WindowSnapshot);
    EXPECT_EQ(read.exportSettings()->filenameWithoutExtension(), QStringLiteral("Shot"));
    EXPECT_EQ(read.exportSettings()->fileType(), Export::pngType);
    // The read export settings point back to the read document, not to the one that was saved.
    EXPECT_EQ(read.exportSettings()->document(), &read);
    EXPECT_EQ(read.displayName(), QStringLiteral("Shot.png"));
    // A read document is a picture document with nothing to undo and nothing changed.
    EXPECT_EQ(read.documentType(), DocumentType::Image);
    EXPECT_FALSE(read.undoManager().canUndo());
    EXPECT_FALSE(read.isDocumentEdited());
    // Saving again gives the same bytes: nothing is lost or shifted on the way.
    // Compared as trees: the list library may order equal objects differently from one call to
    // the next.
    const Outer again = parse(save(read));
    const Outer first = parse(bytes);
    // The input type and version integers were already checked above; here each nested blob is
    // compared as XML.
    for (const char* key : {"graphics", "export", "image"})
        EXPECT_EQ(xmlOf(again.data(key)), xmlOf(first.data(key))) << key;
}

TEST_F(DocumentFileTest, ReadMarksAreWatchedForUndoLikeAnyOther)
{
    auto doc = fullDocument();
    Document read(&pool);
    ASSERT_TRUE(read.readFromData(save(*doc), Document::typeName, nullptr));
    read.undoManager().setGroupsByEvent(false);
    const auto& mark = read.graphics().front();
    const double size = mark->size();
    read.undoManager().beginUndoGrouping();
    // Switching between 0 and another value makes sure the size really changes, whatever the mark
    // started with.
    mark->setSize(size == 0 ? 1 : 0);
    read.undoManager().endUndoGrouping();
    // A successful undo shows the read mark is watched the same way as a mark drawn in the editor.
    ASSERT_TRUE(read.undoManager().undo());
    EXPECT_EQ(mark->size(), size);
}

TEST_F(DocumentFileTest, AnIndependentReaderSeesKeyedArchives)
{
    const QString plistutil = QStandardPaths::findExecutable(QStringLiteral("plistutil"));
    ASSERT_FALSE(plistutil.isEmpty()) << "plistutil (libplist-utils) is part of the package list";
    auto doc = fullDocument();
    const Outer outer = parse(save(*doc));
    QTemporaryDir dir;

    // Writes the bytes to a temporary file, converts them with plistutil within ten seconds, and
    // returns the XML text, so the check does not depend on this program's own reader.
    const auto toXml = [&](const QString& name, const QByteArray& bytes) {
        QFile in(dir.filePath(name));
        EXPECT_TRUE(in.open(QIODevice::WriteOnly));
        in.write(bytes);
        in.close();
        QProcess p;
        p.start(plistutil, {"-i", in.fileName(), "-o", dir.filePath(name + ".xml")});
        EXPECT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        QFile out(dir.filePath(name + ".xml"));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return QString::fromUtf8(out.readAll());
    };
    const QString top = toXml("document", save(*doc));
    for (const char* key : {"graphics", "export", "image", "inputType", "version"})
        EXPECT_TRUE(top.contains(QStringLiteral("<key>%1</key>").arg(key))) << key;

    // Each nested blob must carry the markers of a keyed archive: the archiver name, the version
    // value, a top object called root, the object table with its null entry, and class names.
    for (const char* key : {"graphics", "export", "image"}) {
        SCOPED_TRACE(key);
        const QString xml = toXml(key, outer.data(key));
        for (const char* part :
             {"<key>$archiver</key>", "<string>NSKeyedArchiver</string>", "<key>$version</key>",
              "<integer>100000</integer>", "<key>$top</key>", "<key>root</key>",
              "<key>$objects</key>", "<string>$null</string>", "<key>$classname</key>",
              "<key>$classes</key>", "<string>NSObject</string>"})
            EXPECT_TRUE(xml.contains(part)) << part;
    }
    const QString graphics = toXml("graphics2", outer.data("graphics"));
    // The list holds the concrete mark classes, the base classes they derive from and the array
    // that holds them.
    for (const char* name : {"ArrowNormal", "ArrowLine", "ShapeRectangle", "ShapeCircle",
                             "OverlayRectangle", "OverlayCircle", "Pen", "Pixelate", "Text",
                             "Arrow", "Shape", "Overlay", "Graphic", "NSMutableArray"})
        EXPECT_TRUE(graphics.contains(QStringLiteral("<string>%1</string>").arg(name))) << name;
    EXPECT_TRUE(toXml("export2", outer.data("export")).contains("<string>Export</string>"));
    const QString image = toXml("image2", outer.data("image"));
    for (const char* part :
         {"<string>Image</string>", "<string>NSImage</string>", "<string>NSBitmapImageRep</string>",
          "<key>NSReps</key>", "<key>NSSize</key>"})
        EXPECT_TRUE(image.contains(part)) << part;
}

TEST_F(DocumentFileTest, DamagedAndForeignFilesFailCleanly)
{
    auto doc = fullDocument();
    const QByteArray good = save(*doc);
    const Outer outer = parse(good);

    // A copy of the good document with one entry replaced.
    const auto withEntry = [&](const char* key, plist_t value) {
        // The copy keeps the parsed good document intact for the other cases; a null value removes
        // the key instead of replacing it.
        PlistPtr copy(plist_copy(outer.root.get()));
        if (value)
            plist_dict_set_item(copy.get(), key, value);
        else
            plist_dict_remove_item(copy.get(), key);
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_bin(copy.get(), &out, &length);
        QByteArray bytes(out, qsizetype(length));
        std::free(out);
        return bytes;
    };
    // This lambda hides the file-level xmlOf; it gives the whole good document as XML text, which
    // must be refused because only the binary form is read.
    const auto xmlOf = [&] {
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_xml(outer.root.get(), &out, &length);
        QByteArray bytes(out, qsizetype(length));
        std::free(out);
        return bytes;
    };

    // Each case is broken in one way: an empty or non-list input, a truncated list, a list of the
    // wrong shape, or one entry with the wrong content or kind.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("hello, this is not a document")},
        {"the XML form", xmlOf()},
        {"cut in half", good.left(good.size() / 2)},
        {"an array at the top",
         [] {
             PlistPtr array(plist_new_array());
             char* out = nullptr;
             uint32_t length = 0;
             plist_to_bin(array.get(), &out, &length);
             QByteArray bytes(out, qsizetype(length));
             std::free(out);
             return bytes;
         }()},
        {"no picture", withEntry("image", nullptr)},
        {"a picture that is text", withEntry("image", plist_new_string("picture"))},
        {"a picture archive of garbage", withEntry("image", plist_new_data("bplist00xx", 10))},
        {"marks that are garbage", withEntry("graphics", plist_new_data("garbage", 7))},
        {"marks that are a picture",
         withEntry("graphics", plist_new_data(outer.data("image").constData(),
                                              uint64_t(outer.data("image").size())))},
        {"export settings of marks",
         withEntry("export", plist_new_data(outer.data("graphics").constData(),
                                            uint64_t(outer.data("graphics").size())))},
        {"an input type that is text", withEntry("inputType", plist_new_string("2"))},
        // Kinds that have no Value of their own must not read as missing entries.
        {"a picture that is a date", withEntry("image", plist_new_date(0, 0))},
        {"an input type that is a reference", withEntry("inputType", plist_new_uid(2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Document read(&pool);
        Error error;
        // Every failure must report the document error domain, the same fixed description and a
        // non-empty reason.
        EXPECT_FALSE(read.readFromData(c.bytes, Document::typeName, &error));
        EXPECT_EQ(error.domain, Document::errorDomain);
        EXPECT_EQ(error.description, QStringLiteral("The document could not be opened."));
        EXPECT_FALSE(error.failureReason.isEmpty());
        // Nothing half-read stays behind.
        EXPECT_EQ(read.image(), nullptr);
        EXPECT_TRUE(read.graphics().empty());
        EXPECT_EQ(read.exportSettings(), nullptr);
    }

    Document wrongType(&pool);
    // Good bytes with another type name are refused.
    EXPECT_FALSE(wrongType.readFromData(good, QStringLiteral("public.png"), nullptr));
}

TEST_F(DocumentFileTest, MissingEntriesOfAForeignFileReadAsDefaults)
{
    auto doc = fullDocument();
    Outer outer = parse(save(*doc));
    // Only the image entry is kept; the four removed entries must read as defaults, not as errors.
    plist_dict_remove_item(outer.root.get(), "export");
    plist_dict_remove_item(outer.root.get(), "graphics");
    plist_dict_remove_item(outer.root.get(), "inputType");
    plist_dict_remove_item(outer.root.get(), "version");
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(outer.root.get(), &out, &length);
    const QByteArray bytes(out, qsizetype(length));
    std::free(out);

    Document read(&pool);
    Error error;
    ASSERT_TRUE(read.readFromData(bytes, Document::typeName, &error))
        << error.failureReason.toStdString();
    EXPECT_TRUE(read.graphics().empty());
    // A missing input type reads as FileOpened, and missing export settings get the default PNG
    // type.
    EXPECT_EQ(read.inputType(), InputType::FileOpened);
    ASSERT_TRUE(read.exportSettings());
    EXPECT_EQ(read.exportSettings()->fileType(), Export::pngType);
    // And it saves again.
    EXPECT_FALSE(save(read).isEmpty());
}

TEST_F(DocumentFileTest, AnExportTypeWeCannotWriteFallsBackToTheDefault)
{
    auto doc = fullDocument();
    // TIFF is set as the export type; the read document falls back to PNG.
    doc->exportSettings()->setFileType(QStringLiteral("public.tiff"));
    Document read(&pool);
    ASSERT_TRUE(read.readFromData(save(*doc), Document::typeName, nullptr));
    EXPECT_EQ(read.exportSettings()->fileType(), Export::pngType);
}

TEST_F(DocumentFileTest, NothingIsSavedWithoutAPicture)
{
    Document empty(&pool);
    Error error;
    // Without a picture there is nothing to write, so no data comes back and the error has a
    // description.
    EXPECT_FALSE(empty.dataOfType(Document::typeName, &error));
    EXPECT_FALSE(error.description.isEmpty());
}

TEST_F(DocumentFileTest, TheInputTypeDecidesTheShadow)
{
    // Only the unclassified snapshot is reclassified: a clear bottom-left corner makes it a window
    // snapshot with a shadow, an opaque corner makes it an area snapshot without one. The other
    // types are stored as given, and only a window snapshot has a shadow.
    const struct {
        InputType given;
        bool clearCorner;
        InputType stored;
        bool shadow;
    } cases[] = {
        {InputType::FileOpened, true, InputType::FileOpened, false},
        {InputType::AreaSnapshot, true, InputType::AreaSnapshot, false},
        {InputType::WindowSnapshot, false, InputType::WindowSnapshot, true},
        {InputType::Dropped, true, InputType::Dropped, false},
        {InputType::Clipboard, true, InputType::Clipboard, false},
        {InputType::UnclassifiedSnapshot, true, InputType::WindowSnapshot, true},
        {InputType::UnclassifiedSnapshot, false, InputType::AreaSnapshot, false},
        {InputType::ScreenRecording, true, InputType::ScreenRecording, false},
    };
    for (const auto& c : cases) {
        // The trace packs a row into one number: the input type times ten, plus one when the
        // corner is clear.
        SCOPED_TRACE(int(c.given) * 10 + c.clearCorner);
        // Each row runs at ratio 1 and ratio 2, so the cleared block grows with the ratio, to 2 by
        // 2 pixels at ratio 2.
        for (const double ratio : {1.0, 2.0}) {
            Document doc(&pool);
            doc.setImage(std::make_unique<Image>(picture(20, 20, ratio, c.clearCorner), &pool));
            doc.setInputType(c.given);
            EXPECT_EQ(doc.inputType(), c.stored);
            EXPECT_EQ(doc.image()->hasShadow(), c.shadow);
        }
    }
}

TEST_F(DocumentFileTest, TheExportIsNamedAfterTheFileWithoutItsLastExtension)
{
    // Only the last extension is removed; a name that starts with a dot or has no dot is kept
    // whole.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/c/Shot.png", "Shot"},
        {"/c/a.b.c.png", "a.b.c"},
        {"/c/.hidden", ".hidden"},
        {"/c/no extension", "no extension"},
        {"/c/2026-12-13 at 8.45 PM.png", "2026-12-13 at 8.45 PM"},
    };
    for (const auto& c : cases) {
        Document doc(&pool);
        doc.commonSetupForURL(QString::fromUtf8(c.path), InputType::FileOpened);
        EXPECT_EQ(doc.exportSettings()->filenameWithoutExtension(), QString::fromUtf8(c.name))
            << c.path;
    }
    // The title follows the export type, not the file's own extension.
    UserDefaults::standard().setValue(keys::exportFileType, Export::jpegType);
    Document doc(&pool);
    doc.commonSetupForURL(QStringLiteral("/c/Shot.png"), InputType::FileOpened);
    EXPECT_EQ(doc.displayName(), QStringLiteral("Shot.jpg"));
}

TEST_F(DocumentFileTest, APictureFileIsReadAtItsOwnDensity)
{
    QTemporaryDir dir;
    QImage plain(30, 20, QImage::Format_RGB32);
    plain.fill(Qt::blue);
    // A PNG that states no density is 72 dpi: one point per pixel. Qt always writes a density
    // chunk, so it is taken out.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(plain.save(&buffer, "PNG"));
    QFile file(dir.filePath("plain.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scrivlet::test::withoutPhys(png));
    file.close();
    Document doc(&pool);
    EXPECT_TRUE(doc.readImageFromURL(dir.filePath("plain.png"), InputType::AreaSnapshot));
    EXPECT_EQ(doc.documentType(), DocumentType::Image);
    // At 72 dpi, 30 by 20 pixels give 30 by 20 points.
    EXPECT_EQ(doc.image()->image().pointSize(), Size(30, 20));
    EXPECT_EQ(doc.displayName(), QStringLiteral("plain.png"));

    // An unreadable file still gives a document, with an empty picture.
    Document broken(&pool);
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a png");
    junk.close();
    // The read fails, yet the document still gets an Image whose picture is null at 72 PPI.
    EXPECT_FALSE(broken.readImageFromURL(junk.fileName(), InputType::FileOpened));
    ASSERT_TRUE(broken.image());
    EXPECT_TRUE(broken.image()->image().isNull());
    EXPECT_EQ(broken.image()->PPI(), 72);
}

TEST_F(DocumentFileTest, AFileThatCannotBeReadSaysWhichAndWhy)
{
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QImage one(4, 3, QImage::Format_RGB32);
    one.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(one.save(&buffer, "PNG"));
    // A folder with a picture's name shows that the name alone does not decide whether a path can
    // be opened.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Shots.png")));

    // Each case pairs a path with the error code and the reason it must give; the description
    // always names only the file, in curly quotes.
    const struct {
        QString path;
        int code;
        QString reason;
    } cases[] = {
        {dir.filePath("gone.png"), 260, "There is no such file."},
        {dir.filePath("Shots.png"), 259, "It is a folder, not a file."},
        {write("cut short.png", png.left(png.size() / 2)), 259,
         "The picture is damaged or in a form Scrivlet cannot read."},
        {write("notes.txt", "just words"), 259,
         "Scrivlet opens pictures, and this file is not one."},
        {write("Shot.scrivlet", "bplist00\xd4\x01\x02"), 259,
         "Scrivlet opens pictures, and this file is not one."},
        {write("huge.png", scrivlet::test::withClaimedSize(png, 16000, 16000)), 263,
         "The picture is too large to open."},
    };
    for (const auto& c : cases) {
        Document document(&pool);
        Error error;
        EXPECT_FALSE(document.readImageFromURL(c.path, InputType::FileOpened, &error));
        EXPECT_EQ(error.code, c.code) << c.path.toStdString();
        EXPECT_EQ(
            error.description,
            QStringLiteral("The file “%1” could not be opened.").arg(QFileInfo(c.path).fileName()));
        EXPECT_EQ(error.failureReason, c.reason) << c.path.toStdString();
    }

    Document movie(&pool);
    Error error;
    // A file that is not a movie gets the same description form with a reason of its own.
    movie.readVideoFromURL(write("clip.mov", "not a movie"), InputType::ScreenRecording, &error);
    EXPECT_EQ(error.description, QStringLiteral("The file “clip.mov” could not be opened."));
    EXPECT_EQ(error.failureReason,
              QStringLiteral("It is not a movie Scrivlet can play, or it is damaged."));
}

TEST_F(DocumentFileTest, AMovieGivesARecordingDocumentWithItsFirstFrame)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("clip.mov");
    scrivlet::test::TestMovieSpec spec;
    ASSERT_EQ(scrivlet::test::writeTestMovie(path, spec), QString());
    Document doc(&pool);
    ASSERT_TRUE(doc.readVideoFromURL(path, InputType::ScreenRecording));
    EXPECT_EQ(doc.documentType(), DocumentType::Video);
    ASSERT_TRUE(doc.video());
    ASSERT_TRUE(doc.image());
    // The picture is the first frame, at the video's display size; its pixel at (5, 5) must be red
    // within a tolerance of 8.
    EXPECT_EQ(doc.image()->image().pointSize(), doc.video()->displaySize());
    EXPECT_TRUE(
        scrivlet::test::sameColour(doc.image()->image().pixels().pixelColor(5, 5), Qt::red, 8));
    // A recording exports as GIF by default, so the display name becomes clip.gif.
    EXPECT_EQ(doc.exportSettings()->fileType(), Export::gifType);
    EXPECT_EQ(doc.displayName(), QStringLiteral("clip.gif"));
    EXPECT_EQ(doc.inputType(), InputType::ScreenRecording);
}

TEST_F(DocumentFileTest, ADocumentWithNothingToShowClosesOnTheNextTurn)
{
    int made = 0;
    // The factory counts the windows it makes, so the test can tell whether a document asked for
    // one.
    Document::installWindowFactory([&](Document&) {
        ++made;
        return std::make_shared<RecordingWindow>();
    });
    auto broken = std::make_shared<Document>(&pool);
    broken->readVideoFromURL(QStringLiteral("/nonexistent.mov"), InputType::ScreenRecording);
    DocumentController::shared().addDocument(broken);
    broken->makeWindowControllers();
    // The broken document is not closed during makeWindowControllers but on the next event loop
    // turn, and no window was made for it.
    EXPECT_FALSE(broken->isClosed());
    QCoreApplication::processEvents();
    EXPECT_TRUE(broken->isClosed());
    EXPECT_EQ(made, 0);

    auto good = fullDocument();
    good->makeWindowControllers();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(good->windowControllers().size(), 1u);
}

TEST_F(DocumentFileTest, AnEditedDocumentAsksBeforeItCloses)
{
    ScriptedAlerts alerts;
    AlertPresenter::setShared(&alerts);
    auto doc = fullDocument();
    auto window = std::make_shared<RecordingWindow>();
    doc->addWindowController(window);

    // Not edited: no question.
    std::optional<bool> answer;
    // An unedited document closes at once, without an alert.
    doc->canClose([&](bool yes) { answer = yes; });
    EXPECT_EQ(answer, true);
    EXPECT_TRUE(alerts.asked.empty());

    doc->updateChangeCount(DocumentBase::ChangeType::Done);
    // Button 0 discards and closes, button 1 cancels; each of the two alerts also raises the
    // window once.
    for (const auto& [button, closes] : {std::pair{0, true}, std::pair{1, false}}) {
        alerts.button = button;
        answer.reset();
        doc->canClose([&](bool yes) { answer = yes; });
        EXPECT_EQ(answer, closes) << button;
    }
    ASSERT_EQ(alerts.asked.size(), 2u);
    const Alert& asked = alerts.asked.front();
    EXPECT_EQ(asked.messageText, QStringLiteral("Discard image?"));
    EXPECT_EQ(asked.informativeText, QStringLiteral("Your changes will be lost."));
    EXPECT_EQ(asked.style, AlertStyle::Informational);
    EXPECT_EQ(asked.buttons, (QStringList{"Discard", "Cancel"}));
    EXPECT_EQ(window->raised, 2);

    // With nobody to ask, nothing is thrown away.
    AlertPresenter::setShared(nullptr);
    answer.reset();
    doc->canClose([&](bool yes) { answer = yes; });
    EXPECT_EQ(answer, false);
}

TEST_F(DocumentFileTest, CaptureFilesAreNamedByDateAndShortTimeInPrivateFolders)
{
    const QDateTime evening(QDate(2026, 12, 13), QTime(20, 45));
    for (const char* name : {"en_US", "de_DE", "fr_FR", "ja_JP"}) {
        const QLocale locale{QString::fromLatin1(name)};
        // The locale's short time has slashes turned into hyphens and colons into dots, so the
        // name never contains a colon.
        QString time = locale.toString(evening.time(), QLocale::ShortFormat);
        time.replace('/', '-').replace(':', '.');
        const QString file = Document::captureFileName(evening, locale, QStringLiteral("png"));
        EXPECT_EQ(file, QStringLiteral("2026-12-13 at ") + time + QStringLiteral(".png")) << name;
        EXPECT_FALSE(file.contains(':')) << name;
    }
    const QString english = Document::captureFileName(
        evening, QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("mov"));
    // For English in the United States, 20:45 gives 8.45 PM.
    EXPECT_TRUE(english.startsWith(QStringLiteral("2026-12-13 at 8.45"))) << english.toStdString();
    EXPECT_TRUE(english.endsWith(QStringLiteral("PM.mov"))) << english.toStdString();

    QTemporaryDir base;
    PrivateFolder::setTemporaryBaseForTesting(base.filePath("captures"));
    // Two calls in a row give different folders; the file itself is not created, and its folder
    // has owner-only mode 0700.
    const auto first = Document::fileURLForNewScreenshot();
    const auto second = Document::fileURLForNewScreenshot();
    ASSERT_TRUE(first && second);
    EXPECT_NE(QFileInfo(*first).path(), QFileInfo(*second).path());
    EXPECT_TRUE(first->endsWith(".png"));
    EXPECT_FALSE(QFile::exists(*first));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(*first).path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(Document::fileURLForNewVideo()->endsWith(".mov"));

    // A folder that cannot be made is an error, not a quiet empty answer.
    PrivateFolder::setTemporaryBaseForTesting(QStringLiteral("/proc/scrivlet-cannot-be-here"));
    Error error;
    EXPECT_FALSE(Document::fileURLForNewScreenshot(&error));
    EXPECT_FALSE(error.description.isEmpty());
}

TEST_F(DocumentFileTest, TheErrorHelperFillsTheApplicationDomain)
{
    const Error withText = Document::scrivletError(50, QStringLiteral("No overlay."));
    EXPECT_EQ(withText.domain, QStringLiteral("ScrivletError"));
    EXPECT_EQ(withText.code, 50);
    EXPECT_EQ(withText.description, QStringLiteral("No overlay."));
    // Without text, only the code is set and the error has no description.
    const Error bare = Document::scrivletError(43);
    EXPECT_EQ(bare.code, 43);
    EXPECT_FALSE(bare.hasDescription());
}
