// SPDX-License-Identifier: GPL-3.0-or-later
// A picture document's draft follows its marks on its own, without making the document unedited;
// a recording keeps none and asks instead; the close alert is put once however often it is asked.
#include "model/document/Document.h"

#include "model/content/Image.h"
#include "model/export/Export.h"
#include "model/marks/ShapeRectangle.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/ui/Alert.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace scrivlet;
using scrivlet::test::ManualPool;

namespace {

// Keeps every alert open until the test answers it.
class WaitingAlerts : public AlertPresenter {
public:
    // Installing itself as the shared presenter sends every alert the document raises to this
    // object; the destructor clears it again, so a later test never reaches a destroyed presenter.
    WaitingAlerts() { AlertPresenter::setShared(this); }
    ~WaitingAlerts() override { AlertPresenter::setShared(nullptr); }
    // The callback is stored and never called here, so the document keeps waiting until the test
    // calls an entry of answers itself.
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert);
        answers.push_back(std::move(answer));
    }
    std::vector<Alert> shown;
    std::vector<Answer> answers;
};

// Each test gets a 40 by 30 picture document set up from an area snapshot path, with its own clock
// and its own pool for pixelation work.
class DocumentDraftTest : public ::testing::Test {
public:
    DocumentDraftTest()
    {
        Export::registerDefaults();
        QImage pixels(40, 30, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::darkBlue);
        doc.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pixelation));
        doc.commonSetupForURL(QStringLiteral("/tmp/Shot.png"), InputType::AreaSnapshot);
        // With event grouping off, undo groups exist only where draw opens and closes them.
        doc.undoManager().setGroupsByEvent(false);
    }
    ~DocumentDraftTest() override
    {
        // The drafts folder is optional; removing it after each test stops the next test from
        // reading drafts this one left behind.
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    // Draws a rectangle as one finished step, as the editor does.
    void draw(double x)
    {
        // The begin and end calls around the insertion make the new rectangle a single undo step.
        doc.undoManager().beginUndoGrouping();
        doc.insertGraphics(
            {scrivlet::test::markWithCorners(ShapeRectangle::descriptor(), Rect(x, 5, 10, 8))},
            IndexSet{doc.graphics().size()});
        doc.undoManager().endUndoGrouping();
    }

    // The document the draft on disk gives back, as the next start reads it.
    std::unique_ptr<Document> reopen()
    {
        QFile file(doc.draftPath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << doc.draftPath().toStdString();
        // The draft is read through readFromData with the saved-document type name, so it is
        // checked in the same form as a saved file.
        auto read = std::make_unique<Document>(&pixelation);
        Error error;
        EXPECT_TRUE(read->readFromData(file.readAll(), Document::typeName, &error))
            << error.failureReason.toStdString();
        return read;
    }

    // Tests advance this clock by DraftKeeper::delay; the queued-job counts below show that this
    // advance is what starts a pending draft write.
    ManualClock clock;
    ManualPool pixelation;
    Document doc{&pixelation};
};

} // namespace

TEST_F(DocumentDraftTest, AMarkReachesTheDraftOnAWorkerThreadAndTheDocumentStaysEdited)
{
    // A real thread pool makes the draft write run on a worker thread; waitForDone then blocks
    // until it has finished.
    QThreadPool threads;
    WorkerPool workers(&threads);
    doc.setDraftPool(&workers);
    // Autosaving before any mark gives a baseline draft with zero marks and leaves the document
    // unedited.
    doc.autosave();
    ASSERT_FALSE(doc.isDocumentEdited());
    EXPECT_EQ(reopen()->graphics().size(), 0u);

    draw(2);
    clock.advance(DraftKeeper::delay);
    workers.waitForDone();
    ASSERT_TRUE(doc.isDraftCurrent());
    EXPECT_TRUE(doc.isDocumentEdited()) << "only the autosave after an output counts as saved";

    const auto read = reopen();
    ASSERT_EQ(read->graphics().size(), 1u);
    EXPECT_NE(dynamic_cast<const ShapeRectangle*>(read->graphics().front().get()), nullptr);
    // Equal handles show that the rectangle's geometry survives the trip through the draft.
    EXPECT_EQ(read->graphics().front()->handles(), doc.graphics().front()->handles());
    EXPECT_FALSE(read->isDocumentEdited());
    EXPECT_FALSE(read->undoManager().canUndo()) << "the history starts empty after a restart";
}

TEST_F(DocumentDraftTest, TheDraftHoldsTheMarksAsTheyWereWhenItsWriteStarted)
{
    // A ManualPool holds the draft job until finish is called, so the test can change the marks
    // while the write is still pending.
    ManualPool workers;
    doc.setDraftPool(&workers);
    draw(2);
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(workers.count(), 1u);
    // The picture is still being encoded when the next mark comes.
    draw(20);
    // This change comes after the first write was queued; the reopened draft must not show it, so
    // the marks are taken when the job is queued, not when it runs.
    doc.graphics().front()->setSize(2);
    workers.finish(0);
    const auto first = reopen();
    ASSERT_EQ(first->graphics().size(), 1u);
    EXPECT_NE(first->graphics().front()->size(), 2);

    // Another delay queues a second job, and that one sees both rectangles.
    clock.advance(DraftKeeper::delay);
    ASSERT_EQ(workers.count(), 2u);
    workers.finish(1);
    EXPECT_EQ(reopen()->graphics().size(), 2u);
}

TEST_F(DocumentDraftTest, ARecordingKeepsNoDraftAndAsksBeforeItCloses)
{
    ManualPool workers;
    Document video(&pixelation);
    video.setDraftPool(&workers);
    // The path does not exist, yet the document is still a video, as the assert shows; that is
    // enough to check the draft rules.
    video.readVideoFromURL(QStringLiteral("/nonexistent/movie.mov"), InputType::ScreenRecording);
    ASSERT_EQ(video.documentType(), DocumentType::Video);
    video.updateChangeCount(DocumentBase::ChangeType::Done);
    // Even after twice the delay and an explicit flush, no job is queued and the draft path stays
    // empty.
    clock.advance(DraftKeeper::delay * 2);
    video.flushDraft();
    EXPECT_EQ(workers.count(), 0u);
    EXPECT_TRUE(video.draftPath().isEmpty());

    WaitingAlerts alerts;
    std::optional<bool> answer;
    video.canClose([&](bool yes) { answer = yes; });
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown.front().messageText, QStringLiteral("Discard image?"));
    // Button 1 refuses the close, so the callback gets false.
    alerts.answers.front()(1);
    EXPECT_EQ(answer, false);
}

// Quit while the window's own close is asking joins that question instead of stacking another.
TEST_F(DocumentDraftTest, AskedAgainWhileItsAlertIsUpTheDocumentWaitsForTheSameAnswer)
{
    WaitingAlerts alerts;
    draw(2);
    // Each round asks twice while one alert is open: button 1 keeps the document, button 0 lets it
    // close, and both callbacks must get the same answer.
    for (const auto& [button, closes] : {std::pair{1, false}, std::pair{0, true}}) {
        // Clearing the stored answers from the previous round makes front refer to this round's
        // alert.
        alerts.answers.clear();
        std::vector<bool> answers;
        doc.canClose([&](bool yes) { answers.push_back(yes); });
        doc.canClose([&](bool yes) { answers.push_back(yes); });
        ASSERT_EQ(alerts.answers.size(), 1u) << "one alert";
        EXPECT_TRUE(answers.empty());
        alerts.answers.front()(button);
        EXPECT_EQ(answers, (std::vector<bool>{closes, closes})) << button;
    }
}
