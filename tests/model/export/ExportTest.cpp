// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/Export.h"

#include "ExportTestSupport.h"
#include "model/export/ExportFolders.h"
#include "model/export/SafeFileName.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/base/files/PrivateFolder.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"
#include "platform/services/clipboard/Clipboard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// A window whose show, raise and close calls do nothing; the only thing the tests look at is the
// QObject it hands out, which the save-sheet test compares with the window a panel was presented
// on.
class FakeWindow : public DocumentWindow {
public:
    void showWindow() override {}
    void bringToFront() override {}
    void closeWindow() override {}
    // The member object is handed out as non-const from a const method, hence the cast; the
    // pointer stays valid as long as the window, which the fixture holds in a shared pointer.
    QObject* windowObject() const override { return const_cast<QObject*>(&object); }
    QObject object;
};

// What one subscription heard.
struct Outcome {
    std::vector<ExportedFile> files;
    std::optional<Error> error;
    bool completed = false;
};

// The three handlers capture o by reference and o is returned as soon as subscribe returns, so
// only values, errors and completions delivered during subscribe are recorded; every test checks
// results straight after collect and so depends on the export running synchronously.
Outcome collect(const Signal<ExportedFile>& signal)
{
    Outcome o;
    signal.subscribe({[&](const ExportedFile& f) { o.files.push_back(f); },
                      [&](const Error& e) { o.error = e; }, [&] { o.completed = true; }});
    return o;
}

// An unreadable or missing file yields an empty array, so a comparison with non-empty export data
// fails as an ordinary mismatch instead of stopping the test.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ExportTest : public ::testing::Test {
public:
    // Defaults are registered before the stored keys are removed, so each test sees only the
    // registered defaults; the private-folder base is pointed into m_dir before the document
    // exists, so every export of this run lands under the temporary directory.
    ExportTest()
    {
        Export::registerDefaults();
        for (const QString& key : storedKeys())
            UserDefaults::standard().remove(key);
        PrivateFolder::setTemporaryBaseForTesting(m_dir.filePath(QStringLiteral("private")));
        // A 20 by 10 picture of one colour, so every export has small, repeatable bytes; the first
        // subscription test compares the bytes of two writes.
        doc = pictureDocument(pool, solidPicture({20, 10}, {20, 10}, qRgb(0, 128, 255)));
        doc->undoManager().setGroupsByEvent(false);
        // Without a window controller a save sheet has no window to attach to; the sheet test
        // expects this window's object as the parent.
        doc->addWindowController(m_window);
    }

public:
    // Clearing the test base sends later private folders back to the normal location; the drafts
    // folder is removed because a successful save keeps a draft there, and it exists only if the
    // controller reports one.
    ~ExportTest() override
    {
        PrivateFolder::setTemporaryBaseForTesting({});
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // What an export remembers, and what turns its scaling off; each test starts without them.
    static QStringList storedKeys()
    {
        return {keys::exportFileType, keys::videoExportFileType, keys::disableAutoScaling};
    }
    // The document owns its Export; the reference is only good while doc is alive, which the
    // closing test ends early.
    Export& exportSettings() { return *doc->exportSettings(); }
    QString privateBase() const { return m_dir.filePath(QStringLiteral("private")); }
    QString exportsFolder() const { return privateBase() + QStringLiteral("/exports"); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Counts the saved outputs that SavedOutputs recorded, one for each successful save from the
    // sheet.
    size_t savedOutputs() const { return m_saved.usages.size(); }

    // First, so the settings go back after everything that could still write them.
    SettingsGuard m_settings{storedKeys()};
    // Holds the private base, save targets and blocker files; it is removed with the fixture,
    // after the destructor body has run.
    QTemporaryDir m_dir;
    ManualPool pool;
    std::unique_ptr<Document> doc;
    // Shared because the document keeps its window controllers; the fixture keeps its own pointer
    // to compare the window object.
    std::shared_ptr<FakeWindow> m_window = std::make_shared<FakeWindow>();
    SavedOutputs m_saved;
};

// ---- Type tables

TEST_F(ExportTest, EachKindOfDocumentHasItsTypesAndItsDefault)
{
    // Each row pairs a document kind with its writable types in the order the sheet offers them,
    // the settings key its choice is stored under, and the type used when nothing is stored.
    const struct {
        DocumentType kind;
        QStringList types;
        QString key;
        QString registered;
    } kinds[] = {
        {DocumentType::Image,
         {Export::pngType, Export::jpegType},
         "kExportFileTypeKey",
         "public.png"},
        {DocumentType::Video, {Export::gifType}, "kVideoExportFileTypeKey", "com.compuserve.gif"},
        {static_cast<DocumentType>(7), {}, {}, {}},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(static_cast<unsigned>(k.kind));
        EXPECT_EQ(Export::writableTypesForDocumentType(k.kind), k.types);
        EXPECT_EQ(Export::fileTypeKeyForDocumentType(k.kind), k.key);
        EXPECT_EQ(Export::defaultFileTypeForDocumentType(k.kind), k.registered);
    }
    // The save sheet and the rename popover store the user's choice per kind.
    Export::setDefaultFileType(Export::jpegType, DocumentType::Image);
    EXPECT_EQ(Export::defaultFileTypeForDocumentType(DocumentType::Image), Export::jpegType);
    EXPECT_EQ(Export::defaultFileTypeForDocumentType(DocumentType::Video), Export::gifType);
    // A kind the tables do not know has no key, so storing a choice for it is dropped and its
    // default stays empty.
    Export::setDefaultFileType(Export::pngType, static_cast<DocumentType>(7));
    EXPECT_EQ(Export::defaultFileTypeForDocumentType(static_cast<DocumentType>(7)), QString());
}

TEST_F(ExportTest, EachTypeHasItsExtensionFormatNameAndMimeType)
{
    const struct {
        QString type;
        QString extension;
        QString formatName;
        QString mime;
    } types[] = {
        {Export::pngType, "png", "PNG", "image/png"},
        {Export::jpegType, "jpg", "JPG", "image/jpeg"},
        {Export::gifType, "gif", "GIF", "image/gif"},
        {"public.tiff", "", "", ""},
    };
    // For the unknown TIFF type the extension is empty, so the dotted form is "." plus nothing, a
    // lone ".".
    for (const auto& t : types) {
        SCOPED_TRACE(t.type.toStdString());
        EXPECT_EQ(Export::fileExtensionForType(t.type), t.extension);
        EXPECT_EQ(Export::dottedFileExtensionForType(t.type), "." + t.extension);
        EXPECT_EQ(Export::savePanelFormatNameForType(t.type), t.formatName);
        EXPECT_EQ(Export::mimeTypeForType(t.type), t.mime);
    }
}

TEST_F(ExportTest, ANewNameOrTypeIsAnnouncedThenMarksTheDocumentChanged)
{
    ASSERT_FALSE(doc->isDocumentEdited());
    QStringList heard;
    // The observer sees each change twice, before and after; only the after notification is
    // recorded, together with whether the document already counted as edited at that moment.
    const Observation token = exportSettings().observe(keys::exportFilename, [&](const Change& c) {
        if (!c.isPrior)
            heard << *c.oldValue.string() + " > " + *c.newValue.string() +
                         (doc->isDocumentEdited() ? " edited" : " unedited");
    });
    // Changing the type rewrites the filename's extension, Shot.png to Shot.jpg; the observer
    // hears it while the document is still unedited, so the announcement comes first and the edit
    // mark after it.
    exportSettings().setFileType(Export::jpegType);
    EXPECT_EQ(exportSettings().filename(), QStringLiteral("Shot.jpg"));
    EXPECT_TRUE(doc->isDocumentEdited());
    // The second change is heard as edited because the first change has already marked the
    // document; the display name follows the stored filename.
    exportSettings().setFilenameWithoutExtension(QStringLiteral("Other"));
    EXPECT_EQ(doc->displayName(), QStringLiteral("Other.jpg"));
    EXPECT_EQ(heard, (QStringList{"Shot.png > Shot.jpg unedited", "Shot.jpg > Other.jpg edited"}));
}

// ---- Path safety

struct NameCase {
    // what labels the case in failure traces, name is what the user typed, and component is the
    // single path component the export must use.
    const char* what;
    QString name;
    QString component;
};

TEST_F(ExportTest, EveryNameBecomesOneFileInItsOwnPrivateFolder)
{
    // For long ASCII, 300 characters are cut to 251 so that the name plus ".png" is 255 bytes;
    // controls become one dash each and are not collapsed, so two newlines give "--" rather than
    // Untitled.
    const NameCase cases[] = {
        {"plain", "Shot", "Shot.png"},
        {"slash", "a/b", "a-b.png"},
        {"climbing", "../../x", "..-..-x.png"},
        {"absolute", "/etc/passwd", "-etc-passwd.png"},
        {"dot", ".", "Untitled.png"},
        {"dot dot", "..", "Untitled.png"},
        {"dots only", "....", "Untitled.png"},
        {"empty", "", "Untitled.png"},
        {"NUL", QString::fromUtf16(u"a\0b", 3), "a-b.png"},
        {"newline", "first\nsecond", "first-second.png"},
        {"escape sequence", "\x1b[31mred\x1b[0m", "-[31mred-[0m.png"},
        {"tab and carriage return", "a\tb\rc", "a-b-c.png"},
        {"DEL",
         "a\x7f"
         "b",
         "a-b.png"},
        {"C1 codes", QString::fromUtf16(u"a\u0080b\u009bc\u009fd"), "a-b-c-d.png"},
        {"controls only", "\n\n", "--.png"},
        // Shown as "gnp.gnp.exe": the override turns the rest of the name around.
        {"right-to-left override", QString::fromUtf16(u"gnp.\u202Eexe"), "gnp.-exe.png"},
        {"every bidirectional control",
         QString::fromUtf16(u"a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg\u202Dh\u202Ei\u2066j"
                            u"\u2067k\u2068l\u2069m"),
         "a-b-c-d-e-f-g-h-i-j-k-l-m.png"},
        // Their neighbours stay: the joiner inside an emoji, the narrow space of a time.
        {"next to the bidirectional controls",
         QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB 10.30\u202FPM\u2060\u2065"),
         QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB 10.30\u202FPM\u2060\u2065.png")},
        // The first code past C1 and other non-ASCII text stay.
        {"past the controls", QString::fromUtf16(u"\u00a0caf\u00e9"),
         QString::fromUtf16(u"\u00a0caf\u00e9.png")},
        {"hidden", ".hidden", ".hidden.png"},
        {"long ASCII", QString(300, 'x'), QString(251, 'x') + ".png"},
        // Two bytes each: 125 of them and ".png" make 254 bytes; one more would pass 255.
        {"long two-byte", QString(200, QChar(0xe9)), QString(125, QChar(0xe9)) + ".png"},
        // Four bytes each, never split: 62 and ".png" are 252 bytes.
        {"long emoji", QString::fromUtf8("🙂").repeated(100),
         QString::fromUtf8("🙂").repeated(62) + ".png"},
    };
    QStringList folders;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SafeFileName::component(c.name, QStringLiteral("png")), c.component);
        // Setting the name and then subscribing writes a real file, so the sanitised component is
        // checked both on its own and as the name of the file on disk.
        exportSettings().setFilenameWithoutExtension(c.name);

        const Outcome o = collect(exportSettings().writeForExportSignal());
        // The streamed description is only evaluated when the assertion fails, that is when an
        // error is present, so the dereference needs no guard.
        ASSERT_FALSE(o.error) << o.error->description.toStdString();
        ASSERT_EQ(o.files.size(), 1u);
        EXPECT_TRUE(o.completed);
        const QFileInfo file(o.files[0].filePath);
        EXPECT_EQ(file.fileName(), c.component);
        EXPECT_LE(file.fileName().toUtf8().size(), 255);
        // In this run's folder of exports, which goes when the exports have served.
        EXPECT_EQ(QFileInfo(QFileInfo(file.path()).path()).path(), exportsFolder());
        EXPECT_TRUE(file.isFile());
        // The data delivered with the value must be exactly what was written to disk.
        EXPECT_EQ(contents(file.filePath()), o.files[0].data);
        // The stored name is the user's, whatever the file is called.
        EXPECT_EQ(exportSettings().filenameWithoutExtension(), c.name);
        folders << file.path();
    }
    // One private folder per export, nothing else in the run's folder.
    folders.removeDuplicates();
    // After duplicates are removed there is still one folder per case, so no two exports shared a
    // folder.
    EXPECT_EQ(folders.size(), qsizetype(std::size(cases)));
    // The run's exports folder holds exactly one entry per export, so nothing but the per-export
    // folders was created in it.
    EXPECT_EQ(QDir(QFileInfo(folders.first()).path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                  .size(),
              qsizetype(std::size(cases)));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folders.first()).constData(), &st), 0);
    // Only the owner may read, write or enter an export's private folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Without an extension the name alone must still be a file name.
    EXPECT_EQ(SafeFileName::component(QStringLiteral("..")), QStringLiteral("Untitled"));
    // The extension is cleaned like the name: the newline in it becomes a dash.
    EXPECT_EQ(SafeFileName::component(QStringLiteral("a"), QStringLiteral("p\ng")),
              QStringLiteral("a.p-g"));
    EXPECT_EQ(SafeFileName::component(QStringLiteral("a"), QString::fromUtf16(u"\u202Egnp")),
              QStringLiteral("a.-gnp"));
    // pathInFolder joins the folder with the cleaned name; with an empty extension no dot is
    // added, and the climbing name stays inside /base.
    EXPECT_EQ(SafeFileName::pathInFolder(QStringLiteral("/base"), QStringLiteral("../x"), {}),
              QStringLiteral("/base/..-x"));
}

TEST_F(ExportTest, EverySubscriptionWritesAgainIntoAFreshFolder)
{
    // Making the signal writes nothing; the private base is created only when the export first
    // runs.
    const Signal<ExportedFile> signal = exportSettings().writeForExportSignal();
    EXPECT_FALSE(QFileInfo::exists(privateBase())) << "nothing happens before a subscription";
    const Outcome first = collect(signal);
    const Outcome second = collect(signal);
    ASSERT_EQ(first.files.size(), 1u);
    ASSERT_EQ(second.files.size(), 1u);
    // Each subscription runs the export again into its own folder, yet the encoded bytes are the
    // same, and they begin with the PNG signature.
    EXPECT_NE(first.files[0].filePath, second.files[0].filePath);
    EXPECT_TRUE(first.files[0].data.startsWith("\x89PNG"));
    EXPECT_EQ(first.files[0].data, second.files[0].data);
}

TEST_F(ExportTest, AClosedDocumentsExportsGoOnceWhoeverTookThemHadTimeToReadThem)
{
    // Time moves only through advance calls, which makes the grace period checkable to a single
    // tick.
    ManualClock clock;
    const Outcome upload = collect(exportSettings().writeForExportSignal());
    const Outcome copy = collect(exportSettings().copyImageToClipboard());
    ASSERT_EQ(upload.files.size(), 1u);
    ASSERT_EQ(copy.files.size(), 1u);
    // A second, still open document, whose export must outlive the first document's cleanup.
    auto other = pictureDocument(pool, solidPicture({4, 4}, {4, 4}, qRgb(0, 0, 0)));
    const Outcome kept = collect(other->exportSettings()->writeForExportSignal());
    ASSERT_EQ(kept.files.size(), 1u);

    doc->close();
    // Both the upload and the clipboard copy of the closed document stay until the full grace
    // period has passed.
    doc.reset();
    // The drop target, the paste or the mail client may still be reading.
    clock.advance(std::chrono::duration_cast<Clock::Duration>(ExportFolders::gracePeriod) -
                  Clock::Duration(1));
    EXPECT_TRUE(QFileInfo::exists(upload.files[0].filePath));
    EXPECT_TRUE(QFileInfo::exists(copy.files[0].filePath));
    // The final tick reaches the deadline: each file and its private folder are removed together.
    clock.advance(Clock::Duration(1));
    for (const Outcome* gone : {&upload, &copy}) {
        EXPECT_FALSE(QFileInfo::exists(gone->files[0].filePath));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(gone->files[0].filePath).path()));
    }
    EXPECT_TRUE(QFileInfo::exists(kept.files[0].filePath)) << "an open document keeps its own";
}

TEST_F(ExportTest, WriteFailuresFailTheSignal)
{
    // No private folder can be made under a file.
    QFile blocker(path(QStringLiteral("blocker")));
    // A regular file named blocker, so creating any folder beneath it fails.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PrivateFolder::setTemporaryBaseForTesting(path(QStringLiteral("blocker/base")));
    Outcome o = collect(exportSettings().writeForExportSignal());
    ASSERT_TRUE(o.error);
    // The failure comes from the private folder and is passed on unchanged; no file value is
    // delivered before the error.
    EXPECT_EQ(o.error->domain, PrivateFolder::errorDomain);
    EXPECT_TRUE(o.files.empty());

    // A file that cannot be written is the save error, not a success.
    o = collect(exportSettings().writeExportedDataToURL(path(QStringLiteral("missing/Shot.png"))));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, Document::saveFailedError());
    EXPECT_FALSE(o.completed);

    // And an error of the data passes through.
    doc->setImage(nullptr);
    o = collect(exportSettings().writeExportedDataToURL(path(QStringLiteral("Shot.png"))));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(*o.error, Document::saveFailedError());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Shot.png"))));
}

// ---- Clipboard

TEST_F(ExportTest, CopyPutsTheDataAndTheFileOnTheClipboard)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const QString& type : {Export::pngType, Export::jpegType}) {
        SCOPED_TRACE(type.toStdString());
        // The clipboard takes ownership of this object, so it is not deleted here.
        auto* before = new QMimeData;
        before->setText(QStringLiteral("earlier"));
        clipboard->setMimeData(before);
        exportSettings().setFileType(type);

        const Signal<ExportedFile> copy = exportSettings().copyImageToClipboard();
        // Making the copy signal leaves the clipboard as it was; only the subscription replaces
        // it.
        EXPECT_EQ(clipboard->text(), QStringLiteral("earlier")) << "nothing before subscribing";
        const Outcome o = collect(copy);
        ASSERT_EQ(o.files.size(), 1u);
        const QMimeData* item = clipboard->mimeData();
        ASSERT_TRUE(item);
        const QString mime = Export::mimeTypeForType(type);
        // The clipboard item carries the bytes under the type's MIME type, identical to the file
        // written, and that file's URL as its only URL.
        EXPECT_EQ(item->data(mime), o.files[0].data);
        EXPECT_EQ(item->data(mime), contents(o.files[0].filePath));
        EXPECT_EQ(item->urls(), QList<QUrl>{QUrl::fromLocalFile(o.files[0].filePath)});
        EXPECT_FALSE(item->formats().contains(QStringLiteral("text/plain")))
            << "what was there before is replaced";
        // The file keeps the document's name with the extension of the current type.
        EXPECT_TRUE(o.files[0].filePath.endsWith("/Shot." + exportSettings().fileExtension()));
    }
}

// ---- The save sheet

TEST_F(ExportTest, TheSheetOffersTheKindsFormatsWithTheCurrentOneSelected)
{
    // Records each presented panel and the window it was shown on, and lets the test answer it.
    ScriptedSavePanels panels;
    exportSettings().setFileType(Export::jpegType);
    // The sheet proposes the cleaned name without its extension, here "..-a-b".
    exportSettings().setFilenameWithoutExtension(QStringLiteral("../a/b"));
    exportSettings().presentSavePanel();
    ASSERT_EQ(panels.panels.size(), 1u);
    const SavePanel& panel = panels.panels[0];
    EXPECT_EQ(panels.windows[0], m_window->windowObject());
    EXPECT_EQ(panel.title, QStringLiteral("Save"));
    EXPECT_EQ(panel.name, QStringLiteral("..-a-b"));
    ASSERT_EQ(panel.formats.size(), 2u);
    EXPECT_EQ(panel.formats[0].name, QStringLiteral("PNG"));
    EXPECT_EQ(panel.formats[0].type, Export::pngType);
    EXPECT_EQ(panel.formats[0].extension, QStringLiteral("png"));
    EXPECT_EQ(panel.formats[1].name, QStringLiteral("JPG"));
    EXPECT_EQ(panel.formats[1].type, Export::jpegType);
    EXPECT_EQ(panel.formats[1].extension, QStringLiteral("jpg"));
    EXPECT_TRUE(panel.formats[0].otherExtensions.isEmpty());
    EXPECT_EQ(panel.formats[1].otherExtensions, QStringList{"jpeg"}) << "a name typed so is a JPEG";
    // The current type is JPEG, the second format offered, so index 1 is preselected.
    EXPECT_EQ(panel.selectedFormat, 1u);

    // Picking another format changes what the sheet saves as; nothing else yet.
    panel.formatChanged(0);
    ASSERT_TRUE(exportSettings().savePanel());
    EXPECT_EQ(exportSettings().savePanel()->selectedFormat, 0u);
    EXPECT_EQ(exportSettings().fileType(), Export::jpegType);

    // A type that is not offered selects the first format; a recording offers only GIF.
    exportSettings().setFileType(QStringLiteral("public.tiff"));
    exportSettings().presentSavePanel();
    EXPECT_EQ(panels.panels.back().selectedFormat, 0u);
    // This document has no window controller, so its sheet is presented without a parent window;
    // as a screen recording it offers GIF alone.
    Document video(&pool);
    video.readVideoFromURL(path(QStringLiteral("none.mov")), InputType::ScreenRecording);
    video.exportSettings()->presentSavePanel();
    ASSERT_EQ(panels.panels.back().formats.size(), 1u);
    EXPECT_EQ(panels.panels.back().formats[0].name, QStringLiteral("GIF"));
    EXPECT_EQ(panels.windows.back(), nullptr);
}

TEST_F(ExportTest, SavingWritesTheChosenTypeThenKeepsADraftAndReportsIt)
{
    ScriptedSavePanels panels;
    RecordingAlerts alerts;
    exportSettings().presentSavePanel();
    const QString target = path(QStringLiteral("Saved.jpg"));
    // Answers the sheet with the target path and format index 1, JPG, so the type comes from the
    // chosen format.
    panels.save(target, 1);

    EXPECT_EQ(exportSettings().fileType(), Export::jpegType);
    EXPECT_EQ(Export::defaultFileTypeForDocumentType(DocumentType::Image), Export::jpegType);
    // The file is written as JPEG, the type becomes the stored default for images, the document
    // counts as saved, and a draft is kept.
    EXPECT_TRUE(contents(target).startsWith("\xff\xd8\xff"));
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_TRUE(QFileInfo::exists(doc->draftPath()));
    ASSERT_EQ(savedOutputs(), 1u);
    // Exactly one saved output is reported, sent by the document as an export source, with a usage
    // summary that names the chosen type.
    EXPECT_EQ(m_saved.senders[0], static_cast<const ExportSource*>(doc.get()));
    EXPECT_TRUE(m_saved.hadUsage[0]);
    EXPECT_EQ(m_saved.usages[0], doc->usageSummary());
    EXPECT_EQ(m_saved.usages[0].fileType, Export::jpegType);
    EXPECT_TRUE(alerts.shown.empty());
}

TEST_F(ExportTest, CancellingTheSheetOrAnsweringATypeNotOfferedDoesNothing)
{
    ScriptedSavePanels panels;
    exportSettings().presentSavePanel();
    panels.cancel();
    exportSettings().presentSavePanel();
    // The answer is called directly with a type the sheet never offered: nothing is written, the
    // type stays PNG, and nothing is saved or reported.
    panels.answers.back()({true, path(QStringLiteral("Shot.tiff")), QStringLiteral("public.tiff")});
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Shot.tiff"))));
    EXPECT_EQ(exportSettings().fileType(), Export::pngType);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_EQ(savedOutputs(), 0u);
    EXPECT_TRUE(doc->draftPath().isEmpty());
}

TEST_F(ExportTest, AFailedSaveShowsTheErrorAndNeitherReportsNorKeepsADraft)
{
    ScriptedSavePanels panels;
    RecordingAlerts alerts;
    // A folder the user may not write into.
    const QString locked = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Read and enter rights only, so a normal user cannot create a file in it.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The superuser ignores these permissions, so it gets a target under folders that do not
    // exist, which fails just the same.
    const bool asRoot = ::geteuid() == 0;
    const QString target = asRoot ? path(QStringLiteral("no/such/folder/Shot.png"))
                                  : locked + QStringLiteral("/Shot.png");

    exportSettings().presentSavePanel();
    panels.save(target, 0);

    EXPECT_FALSE(QFileInfo::exists(target));
    // The failure is shown once as an alert with the generic save texts; no output is reported and
    // no draft is kept.
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, QStringLiteral("Could not save file."));
    EXPECT_EQ(alerts.shown[0].informativeText, QStringLiteral("An unexpected error occured."));
    EXPECT_EQ(savedOutputs(), 0u);
    EXPECT_TRUE(doc->draftPath().isEmpty());
    EXPECT_TRUE(doc->isDocumentEdited()) << "the chosen type is a change not yet kept";
    // Write permission is given back so the temporary directory can be removed.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ExportTest, ASheetAnsweredAfterItsExportWentAwayDoesNothing)
{
    ScriptedSavePanels panels;
    exportSettings().presentSavePanel();
    // Replacing the document's Export while its sheet is still open leaves that sheet's answer
    // without an export to act on.
    doc->setExport(std::make_unique<Export>(doc.get(), QStringLiteral("New")));
    // The late answer writes no file and reports no saved output.
    panels.save(path(QStringLiteral("Late.png")), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Late.png"))));
    EXPECT_EQ(savedOutputs(), 0u);
}

} // namespace
