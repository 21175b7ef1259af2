// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/document/DraftKeeper.h"

#include "NoteDocument.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"
#include "platform/framework/ui/Alert.h"
#include "support/LogCapture.h"
#include "support/ManualPool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scrivlet;
using scrivlet::test::Field;
using scrivlet::test::ManualPool;
using scrivlet::test::NoteDocument;
using std::chrono::milliseconds;

namespace {

// A document whose drafts are written on a pool the test runs by hand, on a clock it moves.
class DraftKeeperTest : public ::testing::Test {
protected:
    DraftKeeperTest() { doc->setDraftPool(&pool); }
    void TearDown() override
    {
        doc.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

    // One finished edit that says `text`.
    void edit(const QByteArray& text)
    {
        doc->text = text;
        doc->undoManager().beginUndoGrouping();
        field.set(doc->undoManager(), field.value + 1);
        doc->undoManager().endUndoGrouping();
    }

    QByteArray draft() const
    {
        QFile file(doc->draftPath());
        if (doc->draftPath().isEmpty() || !file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    ManualClock clock;
    ManualPool pool;
    Field field;
    std::unique_ptr<NoteDocument> doc = std::make_unique<NoteDocument>();
};

// Keeps every alert it is asked to show; installed while it lives.
class RecordingAlerts : public AlertPresenter {
public:
    RecordingAlerts() { AlertPresenter::setShared(this); }
    ~RecordingAlerts() override { AlertPresenter::setShared(nullptr); }
    void present(QObject* window, const Alert& alert, Answer answer) override
    {
        shown.push_back({window, alert});
        if (answer)
            answer(0);
    }
    std::vector<std::pair<QObject*, Alert>> shown;
};

class QuietWindow : public DocumentWindow {
public:
    void showWindow() override {}
    void bringToFront() override {}
    void closeWindow() override {}
    QObject* windowObject() const override { return const_cast<QObject*>(&object); }
    QObject object;
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST_F(DraftKeeperTest, ABurstOfEditsIsWrittenOnceADelayAfterItsLastEditAndStaysEdited)
{
    edit("note: one");
    clock.advance(DraftKeeper::delay - milliseconds(1));
    edit("note: two");
    clock.advance(DraftKeeper::delay - milliseconds(1));
    EXPECT_EQ(pool.count(), 0u) << "each edit starts the wait again";
    clock.advance(milliseconds(1));
    ASSERT_EQ(pool.count(), 1u) << "the write goes to the worker";
    EXPECT_TRUE(draft().isEmpty()) << "nothing is on disk before the worker ran";
    pool.finish(0);

    EXPECT_EQ(draft(), QByteArray("note: two"));
    EXPECT_EQ(modeOf(doc->draftPath()), 0600u);
    EXPECT_TRUE(doc->isDraftCurrent());
    EXPECT_TRUE(doc->isDocumentEdited()) << "a draft is no answer to \"Discard image?\"";

    // Undo is a change like any other.
    ASSERT_TRUE(doc->undoManager().undo());
    doc->text = "note: one";
    EXPECT_FALSE(doc->isDraftCurrent());
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(pool.count(), 2u);
    pool.finish(1);
    EXPECT_EQ(draft(), QByteArray("note: one"));
}

TEST_F(DraftKeeperTest, ASlowWriteNeverLosesALaterEdit)
{
    edit("note: first");
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(pool.count(), 1u);
    // The worker is slow; meanwhile the document changes again and its wait runs out.
    edit("note: second");
    clock.advance(DraftKeeper::delay);
    EXPECT_EQ(pool.count(), 1u) << "one write of a draft at a time";
    pool.finish(0);
    EXPECT_EQ(draft(), QByteArray("note: first"));
    EXPECT_FALSE(doc->isDraftCurrent());
    ASSERT_EQ(pool.count(), 2u) << "the later edit follows as soon as the first write is done";
    pool.finish(1);
    EXPECT_EQ(draft(), QByteArray("note: second"));
    EXPECT_TRUE(doc->isDraftCurrent());
}

TEST_F(DraftKeeperTest, AnOlderWriteNeverOverwritesANewerOne)
{
    edit("note: old");
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(pool.count(), 1u);
    edit("note: new");
    // The program ends before the worker got to it: the draft is written here and now.
    doc->flushDraft();
    EXPECT_EQ(draft(), QByteArray("note: new"));
    pool.finish(0);
    EXPECT_EQ(draft(), QByteArray("note: new")) << "the old state must not come back";
    EXPECT_TRUE(doc->isDraftCurrent());
    clock.advance(DraftKeeper::delay * 2);
    EXPECT_EQ(pool.count(), 1u) << "the flush left nothing to write";
}

TEST_F(DraftKeeperTest, TheExplicitAutosaveTakesThePlaceOfTheWaitingWrite)
{
    edit("note: shared");
    bool saved = false;
    doc->autosaveWithCompletion([&](bool ok, const Error&) { saved = ok; });
    ASSERT_TRUE(saved);
    EXPECT_EQ(draft(), QByteArray("note: shared"));
    clock.advance(DraftKeeper::delay * 2);
    EXPECT_EQ(pool.count(), 0u);
}

TEST_F(DraftKeeperTest, WritingSoonLeavesTheWriteToTheWorkerAndTheDocumentUnedited)
{
    // A document just opened: its draft is written at once, but not on this thread.
    doc->writeDraftSoon();
    ASSERT_EQ(pool.count(), 1u) << "the write goes to the worker without the wait";
    EXPECT_TRUE(draft().isEmpty()) << "nothing is written before the worker runs";
    pool.finish(0);
    EXPECT_EQ(draft(), QByteArray("note: hello"));
    EXPECT_TRUE(doc->isDraftCurrent());
    EXPECT_FALSE(doc->isDocumentEdited());
    clock.advance(DraftKeeper::delay * 2);
    doc->writeDraftSoon();
    EXPECT_EQ(pool.count(), 1u) << "a current draft is not written again";

    // One write at a time: an edit while it runs is written after it.
    edit("note: edited");
    doc->writeDraftSoon();
    edit("note: edited again");
    doc->writeDraftSoon();
    ASSERT_EQ(pool.count(), 2u);
    pool.finish(1);
    ASSERT_EQ(pool.count(), 3u);
    pool.finish(2);
    EXPECT_EQ(draft(), QByteArray("note: edited again"));

    // A document that keeps no draft is not written.
    auto recording = std::make_unique<NoteDocument>();
    recording->setDraftPool(&pool);
    recording->keepsDraft = false;
    recording->writeDraftSoon();
    EXPECT_EQ(pool.count(), 3u);
    EXPECT_TRUE(recording->draftPath().isEmpty());
}

TEST_F(DraftKeeperTest, NothingIsWrittenOnceTheDocumentClosedOrWent)
{
    doc->autosaveWithCompletion({});
    const QString path = doc->draftPath();
    edit("note: discarded");
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(pool.count(), 1u);
    doc->close();
    EXPECT_FALSE(QFile::exists(path));
    pool.finish(0);
    EXPECT_FALSE(QFile::exists(path)) << "a discarded draft never comes back";

    // A document that goes while its write waits takes the write with it; its draft stays as it
    // was (the program kept it at its end).
    doc = std::make_unique<NoteDocument>();
    doc->setDraftPool(&pool);
    doc->autosaveWithCompletion({});
    const QString kept = doc->draftPath();
    edit("note: too late");
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(pool.count(), 2u);
    doc.reset();
    pool.finish(1);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("note: hello"));
}

TEST_F(DraftKeeperTest, ADocumentThatKeepsNoDraftIsNeverWrittenOnItsOwn)
{
    doc->keepsDraft = false;
    edit("note: recording");
    clock.advance(DraftKeeper::delay * 2);
    doc->flushDraft();
    EXPECT_EQ(pool.count(), 0u);
    EXPECT_TRUE(doc->draftPath().isEmpty());
}

TEST_F(DraftKeeperTest, FlushWritesOnlyADraftThatIsBehind)
{
    // Never written yet (a capture whose first autosave has not come): written.
    doc->flushDraft();
    EXPECT_EQ(draft(), QByteArray("note: hello"));

    // Read from its draft at start-up: nothing to write.
    auto reopened = std::make_unique<NoteDocument>();
    const QString path = QFileInfo(doc->draftPath()).path() + QStringLiteral("/reopened.scrivlet");
    reopened->setDraftPath(path);
    reopened->markDraftCurrent();
    reopened->flushDraft();
    EXPECT_FALSE(QFile::exists(path));

    // A failed write is logged and leaves the draft as it was.
    edit("note: unsaved");
    doc->failSaving = true;
    scrivlet::test::LogCapture log;
    doc->flushDraft();
    EXPECT_EQ(draft(), QByteArray("note: hello"));
    EXPECT_TRUE(log.texts().join("\n").contains(QStringLiteral("Autosave failed")));
    EXPECT_FALSE(doc->isDraftCurrent());
}

TEST_F(DraftKeeperTest, AFailedWriteIsToldOnceAndTriedAgainAtEveryChange)
{
    RecordingAlerts alerts;
    const auto window = std::make_shared<QuietWindow>();
    doc->addWindowController(window);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("drafts"));
    doc->setDraftPath(folder + QStringLiteral("/note.scrivlet"));
    scrivlet::test::LogCapture log;
    size_t jobs = 0;
    // One edit, its wait and its write on the worker.
    const auto editAndWrite = [&](const QByteArray& text) {
        edit(text);
        clock.advance(DraftKeeper::delay);
        ASSERT_EQ(pool.count(), jobs + 1) << "every change tries again";
        pool.finish(jobs++);
    };

    // The folder is missing, so no write goes through; the first failure is told.
    editAndWrite("note: one");
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].first, &window->object);
    EXPECT_EQ(alerts.shown[0].second.messageText,
              QStringLiteral("The document “Untitled” could not be autosaved."));
    EXPECT_TRUE(alerts.shown[0].second.informativeText.endsWith(
        QStringLiteral(" The draft is tried again at the next change.")));
    EXPECT_FALSE(alerts.shown[0].second.informativeText.contains(folder))
        << "the alert gives the reason, the log the path";

    // Failing again, in the background or when asked to save, is logged but not told again.
    editAndWrite("note: two");
    bool saved = true;
    doc->autosaveWithCompletion([&](bool ok, const Error&) { saved = ok; });
    EXPECT_FALSE(saved);
    EXPECT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(log.texts().filter(QStringLiteral("Autosave failed")).size(), 3);

    // Once a write goes through, the next failure is news again.
    ASSERT_TRUE(QDir().mkpath(folder));
    editAndWrite("note: three");
    EXPECT_EQ(draft(), QByteArray("note: three"));
    EXPECT_TRUE(doc->isDraftCurrent());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    editAndWrite("note: four");
    ASSERT_EQ(alerts.shown.size(), 2u);
    editAndWrite("note: five");
    EXPECT_EQ(alerts.shown.size(), 2u);

    // At the end of the program a failure is only logged: an alert would go unread.
    ASSERT_TRUE(QDir().mkpath(folder));
    editAndWrite("note: six");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    edit("note: seven");
    doc->flushDraft();
    EXPECT_EQ(alerts.shown.size(), 2u);
    EXPECT_FALSE(doc->isDraftCurrent());
    doc->close();
}
