// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppFixture.h"

#include "app/AppConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/base/files/PrivateFolder.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest/QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// Upper bound for each qWaitFor; the waits return as soon as their condition holds, so the bound
// matters only when a test is failing.
constexpr int kWaitMs = 10000;

class AppDelegateCommandsTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Private folders are redirected into the test's home directory so captureFolders() can
        // count the capture folders left there.
        PrivateFolder::setTemporaryBaseForTesting(m_home.filePath(QStringLiteral("private")));
        m_picture = m_home.filePath(QStringLiteral("picture.png"));
        // The 40 by 30 picture serves both as the fake tool's output and as a readable file to
        // open; its size is checked again in CopiedPictureDataBecomesANewCaptureFile.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(m_picture));
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        // An empty path clears the override once the base fixture has torn down.
        PrivateFolder::setTemporaryBaseForTesting(QString());
    }

    // A capture tool that notes its arguments, one a line, and writes the picture to the last
    // one, or writes nothing as a cancelled capture does.
    void useCaptureTool(bool writes)
    {
        m_toolArguments = m_home.filePath(QStringLiteral("arguments"));
        const QString tool = m_home.filePath(QStringLiteral("capture tool"));
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // printf prints each argument on its own line into the arguments file, so a path
        // containing spaces stays one line; the file's path is single-quoted in the script.
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n")
                         .arg(m_toolArguments)
                         .toUtf8());
        // The empty for loop leaves the last argument in $last, and the picture is copied to that
        // path as the capture's output.
        if (writes)
            script.write(QStringLiteral("for last; do :; done\ncp '%1' \"$last\"\n")
                             .arg(m_picture)
                             .toUtf8());
        script.close();
        // The owner must be able to execute the script for it to be started as the capture tool.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        auto e = environment();
        e.captureTool = tool;
        // A fresh AppDelegate replaces the fixture's one, so this must be called before the test
        // uses delegate().
        m_delegate = std::make_unique<AppDelegate>(e);
    }

    // Returns an empty list when the tool never ran; SkipEmptyParts drops the empty piece after
    // the final newline.
    QStringList toolArguments() const
    {
        QFile file(m_toolArguments);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // The script's first command creates the arguments file, so its existence shows the tool was
    // started.
    bool toolRan() const { return QFile::exists(m_toolArguments); }

    // The capture folders that are left in the private temporary base.
    int captureFolders() const
    {
        return int(QDir(m_home.filePath(QStringLiteral("private")))
                       .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                       .size());
    }

    // Null unless exactly one document is open and it is a Document, which lets tests assert on it
    // before using it.
    Document* onlyDocument() const
    {
        if (m_documents.documents().size() != 1)
            return nullptr;
        return dynamic_cast<Document*>(m_documents.documents().front().get());
    }

    QString m_picture;
    QString m_toolArguments;
};

TEST_F(AppDelegateCommandsTest, AnAreaCaptureOpensTheToolsPictureAsASnapshot)
{
    useCaptureTool(true);
    delegate().performAction(app::actions::crosshairSnapshot, nullptr);
    // The event is checked before any wait: the command records it at once, while the capture
    // itself finishes later.
    EXPECT_EQ(m_events, QStringList{"capture-crosshair"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_documents.documents().empty(); }, kWaitMs));

    const QStringList arguments = toolArguments();
    ASSERT_EQ(arguments.size(), 3);
    // The tool gets "-o" and "-i" first, then the output path, three arguments in all.
    EXPECT_EQ(arguments.mid(0, 2), (QStringList{"-o", "-i"}));
    EXPECT_TRUE(arguments[2].endsWith(".png"));
    EXPECT_TRUE(arguments[2].contains(" at ")) << "the path with its spaces is one argument";
    ASSERT_NE(onlyDocument(), nullptr);
    EXPECT_EQ(onlyDocument()->inputType(), InputType::AreaSnapshot);
}

TEST_F(AppDelegateCommandsTest, AWindowCaptureAsksForWindowMode)
{
    useCaptureTool(true);
    delegate().performAction(app::actions::windowSnapshot, nullptr);
    EXPECT_EQ(m_events, QStringList{"capture-window"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_documents.documents().empty(); }, kWaitMs));
    // A window capture adds "-W" in front of the same two arguments.
    EXPECT_EQ(toolArguments().mid(0, 3), (QStringList{"-W", "-o", "-i"}));
}

TEST_F(AppDelegateCommandsTest, ACancelledCaptureOpensNothingAndLeavesNoFolder)
{
    useCaptureTool(false);
    delegate().performAction(app::actions::crosshairSnapshot, nullptr);
    // The wait ends once the tool has run and its capture folder has been removed; the short wait
    // after it gives a late document a chance to appear before the test checks that none did.
    ASSERT_TRUE(QTest::qWaitFor([&] { return toolRan() && captureFolders() == 0; }, kWaitMs));
    QTest::qWait(20);
    EXPECT_TRUE(m_documents.documents().empty());
    EXPECT_EQ(m_events, QStringList{"capture-crosshair"}) << "the event follows the command anyway";
}

TEST_F(AppDelegateCommandsTest, AMissingToolIsReportedAndOpensNothing)
{
    LogCapture log;
    // Without useCaptureTool the delegate keeps the fixture's environment, and the capture is
    // started through snapshotType directly rather than through a menu action.
    delegate().snapshotType(AppDelegate::SnapshotType::Area);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.lines().empty(); }, kWaitMs));
    // The first logged line reports that the tool could not be started.
    EXPECT_TRUE(log.texts().first().startsWith("Cannot start the screen-capture tool"));
    EXPECT_TRUE(m_documents.documents().empty());
}

// ---- The single-window rule

TEST_F(AppDelegateCommandsTest, ACaptureRunsOnceAfterEveryDocumentClosed)
{
    useCaptureTool(true);
    const auto first = addOpenDocument(true);
    const auto second = addOpenDocument(true);
    delegate().performAction(app::actions::crosshairSnapshot, nullptr);
    // Both closable documents are closed before performAction returns, and the capture runs only
    // after that.
    EXPECT_TRUE(first->isClosed());
    EXPECT_TRUE(second->isClosed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_documents.documents().size() == 1; }, kWaitMs));
    // The extra 50 ms catches a second capture run, which would raise the count to two.
    QTest::qWait(50);
    EXPECT_EQ(m_documents.documents().size(), 1u) << "the deferred capture ran once";
    EXPECT_EQ(m_events, QStringList{"capture-crosshair"}) << "and sent no second event";
}

TEST_F(AppDelegateCommandsTest, ADocumentKeptOpenDropsTheCommand)
{
    useCaptureTool(true);
    addOpenDocument(false);
    delegate().performAction(app::actions::crosshairSnapshot, nullptr);
    // Nothing signals a dropped command, so the test waits a fixed 100 ms before checking that the
    // tool never ran.
    QTest::qWait(100);
    EXPECT_FALSE(toolRan());
    EXPECT_EQ(m_documents.documents().size(), 1u);
    EXPECT_EQ(m_events, QStringList{"capture-crosshair"});
}

TEST_F(AppDelegateCommandsTest, WithSeveralWindowsAllowedNothingCloses)
{
    // With several windows allowed, the open document stays and the capture opens a second one
    // beside it.
    m_defaults->setValue(app::keys::multipleWindows, Value(true));
    useCaptureTool(true);
    const auto open = addOpenDocument(false);
    delegate().performAction(app::actions::crosshairSnapshot, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_documents.documents().size() == 2; }, kWaitMs));
    EXPECT_FALSE(open->isClosed());
}

TEST_F(AppDelegateCommandsTest, OpeningFilesInOneWindowTakesTheFirstOnly)
{
    const QString second = m_home.filePath(QStringLiteral("second.png"));
    ASSERT_TRUE(QFile::copy(m_picture, second));
    // In one-window mode only the first of the two files opens.
    delegate().openFiles({m_picture, second}, InputType::FileOpened);
    ASSERT_NE(onlyDocument(), nullptr);
    EXPECT_EQ(onlyDocument()->inputType(), InputType::FileOpened);
    EXPECT_NE(onlyDocument()->image(), nullptr);

    m_defaults->setValue(app::keys::multipleWindows, Value(true));
    // With several windows allowed both files open, next to the one already open: 1 + 2 = 3.
    delegate().openFiles({m_picture, second}, InputType::FileOpened);
    EXPECT_EQ(m_documents.documents().size(), 3u);

    // An empty list opens nothing and leaves the three documents as they are.
    delegate().openFiles({}, InputType::FileOpened);
    EXPECT_EQ(m_documents.documents().size(), 3u);
}

TEST_F(AppDelegateCommandsTest, AFileThatCannotBeReadClosesItsDocument)
{
    const QString text = m_home.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    delegate().openFiles({text}, InputType::FileOpened);
    // A text file gets a document that is closed again once the file fails to load, so the test
    // waits for the list to become empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_documents.documents().empty(); }, kWaitMs));
}

// Files that cannot be opened, each with what the user is told about it.
struct UnopenableFile {
    QString name;
    QByteArray contents; // none: the file does not exist
    QString reason;
};

const std::vector<UnopenableFile>& unopenableFiles()
{
    // Built once, on the first call; the damaged file's bytes are given with an explicit length of
    // 16 so the zero bytes inside them are kept.
    static const std::vector<UnopenableFile> files{
        {"gone.png", {}, "There is no such file."},
        {"damaged.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         "The picture is damaged or in a form Scrivlet cannot read."},
        {"notes.txt", "just words", "Scrivlet opens pictures, and this file is not one."},
    };
    return files;
}

TEST_F(AppDelegateCommandsTest, AFileThatCannotBeOpenedClosesNothingAndIsNamed)
{
    // Each case starts with one open, closable document; the file must fail without closing it,
    // and the user must get exactly one notification naming the file.
    for (const UnopenableFile& file : unopenableFiles()) {
        const QString path = m_home.filePath(file.name);
        if (!file.contents.isNull()) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(file.contents);
        }
        // One window at a time, with a document open that would agree to close.
        const auto open = addOpenDocument(true);
        // Cleared on each pass so the count of one belongs to this file alone.
        m_notificationService.shown.clear();
        delegate().openFiles({path}, InputType::FileOpened);
        QTest::qWait(20);
        EXPECT_FALSE(open->isClosed()) << file.name.toStdString();
        EXPECT_EQ(m_documents.documents().size(), 1u) << file.name.toStdString();
        // No window is open, so the desktop tells it.
        ASSERT_EQ(m_notificationService.shown.size(), 1u) << file.name.toStdString();
        const UserNotification& told = m_notificationService.shown.front();
        EXPECT_EQ(told.title, QStringLiteral("The file “%1” could not be opened.").arg(file.name));
        EXPECT_EQ(told.informativeText, file.reason);
        // Closing the document here means the next case again starts with exactly one open
        // document.
        open->close();
    }
}

TEST_F(AppDelegateCommandsTest, AReadableFileStillTakesTheOpenDocumentsPlace)
{
    // A readable file does not open while the open document refuses to close.
    const auto kept = addOpenDocument(false);
    delegate().openFiles({m_picture}, InputType::FileOpened);
    EXPECT_EQ(m_documents.documents().size(), 1u) << "the open document was kept: nothing opens";
    EXPECT_FALSE(kept->isClosed());
    kept->close();

    // A document that agrees to close is replaced by the readable file, and no notification is
    // shown.
    const auto replaced = addOpenDocument(true);
    delegate().openFiles({m_picture}, InputType::FileOpened);
    EXPECT_TRUE(replaced->isClosed());
    ASSERT_NE(onlyDocument(), nullptr);
    EXPECT_TRUE(m_notificationService.shown.empty());
}

TEST_F(AppDelegateCommandsTest, WithSeveralWindowsEveryReadableFileOpensAndEveryOtherIsNamed)
{
    m_defaults->setValue(app::keys::multipleWindows, Value(true));
    // Only the middle path exists: one document opens and the two missing files get one
    // notification each, in the order they were given.
    delegate().openFiles({m_home.filePath("gone.png"), m_picture, m_home.filePath("lost.png")},
                         InputType::FileOpened);
    EXPECT_EQ(m_documents.documents().size(), 1u);
    ASSERT_EQ(m_notificationService.shown.size(), 2u);
    EXPECT_EQ(m_notificationService.shown[0].title,
              QStringLiteral("The file “gone.png” could not be opened."));
    EXPECT_EQ(m_notificationService.shown[1].title,
              QStringLiteral("The file “lost.png” could not be opened."));
}

// ---- The clipboard

TEST_F(AppDelegateCommandsTest, CopiedFilesOpenThemselves)
{
    // Copied files are opened as files, with the clipboard as their input type.
    m_clipboard.offer = {ClipboardOffer::Kind::Files, {m_picture}, {}};
    delegate().performAction(app::actions::imageFromClipboard, nullptr);
    ASSERT_NE(onlyDocument(), nullptr);
    EXPECT_EQ(onlyDocument()->inputType(), InputType::Clipboard);
    EXPECT_EQ(m_events, QStringList{"capture-clipboard"});
}

TEST_F(AppDelegateCommandsTest, CopiedPictureDataBecomesANewCaptureFile)
{
    QFile picture(m_picture);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // Picture data is written to a new file in its own capture folder, which makes one folder in
    // the private base.
    m_clipboard.offer = {ClipboardOffer::Kind::Picture, {}, picture.readAll()};
    delegate().performAction(app::actions::imageFromClipboard, nullptr);
    ASSERT_NE(onlyDocument(), nullptr);
    ASSERT_NE(onlyDocument()->image(), nullptr);
    EXPECT_EQ(onlyDocument()->image()->image().pixels().size(), QSize(40, 30));
    EXPECT_EQ(captureFolders(), 1);
    EXPECT_EQ(m_events, QStringList{"capture-clipboard"});
}

TEST_F(AppDelegateCommandsTest, NothingToOpenDoesNothingAtAll)
{
    LogCapture log;
    // An empty offer and a file offer with no files both leave the log empty.
    m_clipboard.offer = {};
    delegate().performAction(app::actions::imageFromClipboard, nullptr);
    EXPECT_TRUE(log.lines().empty());

    m_clipboard.offer = {ClipboardOffer::Kind::Files, {}, {}};
    delegate().performAction(app::actions::imageFromClipboard, nullptr);
    EXPECT_TRUE(log.lines().empty());

    // Only picture data that turns out empty is logged as an error; no case opens a document or
    // sends an event.
    m_clipboard.offer = {ClipboardOffer::Kind::Picture, {}, {}};
    delegate().performAction(app::actions::imageFromClipboard, nullptr);
    EXPECT_TRUE(log.contains("Error: performDragOperation pasteboardData == nil"));
    EXPECT_TRUE(m_documents.documents().empty());
    EXPECT_TRUE(m_events.isEmpty());
}

// ---- Menu validation

TEST_F(AppDelegateCommandsTest, TheClipboardItemIsEnabledForPicturesOnly)
{
    const QString text = m_home.filePath(QStringLiteral("notes.txt"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just words");
    file.close();
    // Sets the offer, then asks whether the clipboard command is enabled.
    const auto enabled = [&](ClipboardOffer offer) {
        m_clipboard.offer = offer;
        return delegate().validateAction(app::actions::imageFromClipboard, nullptr);
    };
    // Three bytes of data are enough, because validation does not read the picture data.
    EXPECT_TRUE(enabled({ClipboardOffer::Kind::Picture, {}, "png"}));
    EXPECT_TRUE(enabled({ClipboardOffer::Kind::Files, {m_picture}, {}}));
    // A single file that is not a picture disables the item, as does a file that does not exist.
    EXPECT_FALSE(enabled({ClipboardOffer::Kind::Files, {m_picture, text}, {}}));
    EXPECT_FALSE(enabled({ClipboardOffer::Kind::Files, {m_home.filePath("gone.png")}, {}}));
    EXPECT_TRUE(enabled({ClipboardOffer::Kind::Files, {}, {}})) << "copied files that are none";
    // An empty offer disables the item, unlike a file offer with an empty list.
    EXPECT_FALSE(enabled({}));
    // Validation runs at every focus change: it looks at what is offered and never fetches (or
    // converts) the picture itself, which can be a whole screen's worth from another program.
    EXPECT_EQ(m_clipboard.reads, 0);
}

TEST_F(AppDelegateCommandsTest, BringToFrontNeedsAnOpenDocument)
{
    // With no documents open, bringToFront is disabled; after one is added it is enabled.
    EXPECT_FALSE(delegate().validateAction(app::actions::bringToFront, nullptr));
    addOpenDocument(true);
    EXPECT_TRUE(delegate().validateAction(app::actions::bringToFront, nullptr));
    EXPECT_TRUE(delegate().validateAction(app::actions::openDocument, nullptr));
}

// ---- Recording

class FakeRecorder : public ScreenRecorder {
public:
    // showWindows only marks the recorder visible, and stopRecording only counts calls; the test
    // sets recording itself.
    void showWindows(QObject*) override { visible = true; }
    bool isVisible() const override { return visible; }
    bool isRecording() const override { return recording; }
    void stopRecording() override { ++stops; }
    bool visible = false;
    bool recording = false;
    int stops = 0;
};

TEST_F(AppDelegateCommandsTest, ARecordingThatCannotStartClosesNothingAndSaysSo)
{
    // A program that cannot make a recorder; one window at a time, with a document that would
    // close.
    auto e = environment();
    // The maker returns no recorder, so the command must report it and leave the closable document
    // open.
    e.makeRecorder = [](ScreenRecorder::Completion) { return std::unique_ptr<ScreenRecorder>(); };
    m_delegate = std::make_unique<AppDelegate>(e);
    const auto open = addOpenDocument(true);
    delegate().performAction(app::actions::recordScreen, nullptr);
    QTest::qWait(20);
    EXPECT_FALSE(open->isClosed());
    EXPECT_EQ(delegate().recordScreenController(), nullptr);
    ASSERT_EQ(m_notificationService.shown.size(), 1u);
    EXPECT_EQ(m_notificationService.shown[0].title,
              QStringLiteral("Screen recording is not available."));
    EXPECT_EQ(m_notificationService.shown[0].informativeText,
              QStringLiteral("This version of Scrivlet cannot record the screen."));
}

TEST_F(AppDelegateCommandsTest, TheProgramRecordsWithItsOwnRecorder)
{
    // No recorder given, as main() gives none: the command still shows the selection windows.
    delegate().performAction(app::actions::recordScreen, nullptr);
    ASSERT_NE(delegate().recordScreenController(), nullptr);
    EXPECT_TRUE(delegate().recordScreenController()->isVisible());
    EXPECT_FALSE(delegate().recordScreenController()->isRecording());
    EXPECT_TRUE(m_notificationService.shown.empty());
}

TEST_F(AppDelegateCommandsTest, ARecordingStartsOnlyOnceTheOpenDocumentClosed)
{
    int made = 0;
    auto e = environment();
    // made counts calls to the maker; the recorder it returns is owned by the delegate.
    e.makeRecorder = [&](ScreenRecorder::Completion) {
        ++made;
        return std::make_unique<FakeRecorder>();
    };
    m_delegate = std::make_unique<AppDelegate>(e);
    const auto kept = addOpenDocument(false);
    delegate().performAction(app::actions::recordScreen, nullptr);
    // The document refused to close, so no controller was created.
    EXPECT_EQ(delegate().recordScreenController(), nullptr) << "the document stayed open";
    kept->close();

    const auto closing = addOpenDocument(true);
    delegate().performAction(app::actions::recordScreen, nullptr);
    EXPECT_TRUE(closing->isClosed());
    ASSERT_NE(delegate().recordScreenController(), nullptr);
    EXPECT_TRUE(delegate().recordScreenController()->isVisible());
    EXPECT_TRUE(m_notificationService.shown.empty());
}

TEST_F(AppDelegateCommandsTest, TheRecordCommandStartsStopsAndReleasesTheRecorder)
{
    FakeRecorder* recorder = nullptr;
    ScreenRecorder::Completion finish;
    auto e = environment();
    // Keeps the completion and a raw pointer to the recorder; the delegate owns the recorder, so
    // the pointer is valid only until the delegate releases it.
    e.makeRecorder = [&](ScreenRecorder::Completion completion) {
        finish = std::move(completion);
        auto made = std::make_unique<FakeRecorder>();
        recorder = made.get();
        return made;
    };
    m_delegate = std::make_unique<AppDelegate>(e);

    delegate().performAction(app::actions::recordScreen, nullptr);
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->visible);
    recorder->recording = true;
    // While recording, the same command stops the recording instead of starting another.
    delegate().performAction(app::actions::recordScreen, nullptr);
    EXPECT_EQ(recorder->stops, 1);

    // Finishing with no result makes the delegate release the controller later, so the test waits
    // for it; no document opens and no event is sent.
    finish(std::nullopt);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return delegate().recordScreenController() == nullptr; }, kWaitMs));
    EXPECT_TRUE(m_documents.documents().empty());
    EXPECT_TRUE(m_events.isEmpty()) << "no usage event for a recording";
}

} // namespace
