// SPDX-License-Identifier: GPL-3.0-or-later
// Quit asks the open documents one after the other and ends the program only when all agreed;
// the system's request to end asks nothing; either way the documents left open keep their drafts.
#include "app/AppFixture.h"

#include "app/AppConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/ShapeRectangle.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "support/MarkSamples.h"

#include <QFile>
#include <QImage>
#include <QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

constexpr int kDiscard = 0;
constexpr int kCancel = 1;

class AppDelegateQuitTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        m_defaults->setValue(app::keys::multipleWindows, Value(true));
        m_picture = m_home.filePath(QStringLiteral("picture.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(m_picture));
    }

    // A capture as the program opens it: shown and its draft written, so not edited.
    std::shared_ptr<Document> open()
    {
        const size_t before = m_documents.documents().size();
        delegate().openFiles({m_picture}, InputType::FileOpened);
        EXPECT_EQ(m_documents.documents().size(), before + 1);
        auto document = std::dynamic_pointer_cast<Document>(m_documents.documents().back());
        EXPECT_TRUE(document && !document->isDocumentEdited());
        // Its draft is written on a worker thread.
        EXPECT_TRUE(document && QTest::qWaitFor([&] { return document->isDraftCurrent(); }, 5000));
        return document;
    }

    // A rectangle drawn as one step, as the editor draws it.
    static void draw(Document& document)
    {
        UndoManager& undo = document.undoManager();
        undo.beginUndoGrouping();
        document.insertGraphics({markWithCorners(ShapeRectangle::descriptor(), Rect(4, 4, 12, 9))},
                                IndexSet{document.graphics().size()});
        undo.endUndoGrouping();
        ASSERT_TRUE(document.isDocumentEdited());
    }

    // The marks the next start would find in `document`'s draft; -1 without a readable draft.
    int marksInDraft(const Document& document)
    {
        QFile file(document.draftPath());
        if (document.draftPath().isEmpty() || !file.open(QIODevice::ReadOnly))
            return -1;
        Document read;
        if (!read.readFromData(file.readAll(), Document::typeName, nullptr))
            return -1;
        return int(read.graphics().size());
    }

    void quit() { delegate().performAction(app::actions::terminate, nullptr); }

    // Made before any document, so it outlives their draft timers.
    ManualClock m_clock;
    QString m_picture;
    WaitingAlerts m_alerts;
};

} // namespace

TEST_F(AppDelegateQuitTest, DiscardingEveryEditedDocumentEndsTheProgramAndTheRestKeepTheirDrafts)
{
    const auto first = open();
    const auto untouched = open();
    const auto last = open();
    draw(*first);
    draw(*last);
    // A mark drawn and undone: not edited, but its draft has the mark until it is written again.
    draw(*untouched);
    m_clock.advance(DraftKeeper::delay);
    WorkerPool::shared().waitForDone();
    ASSERT_EQ(marksInDraft(*untouched), 1);
    ASSERT_TRUE(untouched->undoManager().undo());
    ASSERT_FALSE(untouched->isDocumentEdited());
    const QString firstDraft = first->draftPath();

    quit();
    ASSERT_EQ(m_alerts.up(), 1u) << "one document at a time";
    m_alerts.answer(kDiscard);
    EXPECT_FALSE(first->isClosed()) << "nothing closes before every document has answered";
    ASSERT_EQ(m_alerts.up(), 1u) << "the unedited one is not asked; the last one is";
    EXPECT_TRUE(m_exits.empty());
    m_alerts.answer(kDiscard);

    EXPECT_EQ(m_exits, std::vector<int>{0});
    EXPECT_EQ(m_alerts.shown, (QStringList{"Discard image?", "Discard image?"}));
    EXPECT_TRUE(first->isClosed());
    EXPECT_TRUE(last->isClosed());
    EXPECT_FALSE(QFile::exists(firstDraft)) << "a discarded capture leaves no draft";
    EXPECT_FALSE(untouched->isClosed());

    // The event loop ends and the program winds down: the draft is written as the document is.
    delegate().applicationWillTerminate();
    EXPECT_EQ(marksInDraft(*untouched), 0);
}

TEST_F(AppDelegateQuitTest, ACancelOnALaterDocumentChangesNothing)
{
    const auto first = open();
    const auto second = open();
    draw(*first);
    draw(*second);

    quit();
    m_alerts.answer(kDiscard);
    m_alerts.answer(kCancel);
    EXPECT_TRUE(m_exits.empty()) << "the program keeps running";
    for (const auto& document : {first, second}) {
        EXPECT_FALSE(document->isClosed());
        EXPECT_TRUE(document->isDocumentEdited());
        EXPECT_TRUE(QFile::exists(document->draftPath()));
    }

    // The next Quit asks again from the start.
    quit();
    EXPECT_EQ(m_alerts.up(), 1u);
    m_alerts.answer(kDiscard);
    m_alerts.answer(kDiscard);
    EXPECT_EQ(m_exits, std::vector<int>{0});
}

TEST_F(AppDelegateQuitTest, AQuitWhileTheDocumentsAreAskedIsTheSameQuit)
{
    const auto document = open();
    draw(*document);
    quit();
    quit();
    EXPECT_EQ(m_alerts.up(), 1u) << "no second alert stacks on the first";
    m_alerts.answer(kDiscard);
    EXPECT_EQ(m_exits, std::vector<int>{0});
    EXPECT_EQ(m_alerts.up(), 0u);
}

TEST_F(AppDelegateQuitTest, ARecordingIsAskedForSinceItKeepsNoDraft)
{
    auto recording = std::make_shared<Document>();
    recording->readVideoFromURL(m_home.filePath(QStringLiteral("missing.mov")),
                                InputType::ScreenRecording);
    m_documents.addDocument(recording);
    recording->updateChangeCount(DocumentBase::ChangeType::Done);

    quit();
    ASSERT_EQ(m_alerts.up(), 1u);
    m_alerts.answer(kCancel);
    EXPECT_TRUE(m_exits.empty());
    EXPECT_FALSE(recording->isClosed());
}

TEST_F(AppDelegateQuitTest, TheSystemsRequestToEndAsksNothingAndKeepsEveryMark)
{
    const auto document = open();
    draw(*document);
    ASSERT_EQ(marksInDraft(*document), 0) << "not yet written";

    delegate().terminateWithoutAsking();
    EXPECT_EQ(m_exits, std::vector<int>{0});
    EXPECT_TRUE(m_alerts.shown.isEmpty());
    delegate().applicationWillTerminate();
    EXPECT_FALSE(document->isClosed());
    EXPECT_EQ(marksInDraft(*document), 1);
}
