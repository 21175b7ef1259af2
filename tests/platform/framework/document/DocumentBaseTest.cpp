// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/document/DocumentBase.h"

#include "NoteDocument.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace scrivlet;
using scrivlet::test::Field;
using scrivlet::test::LogCapture;
using scrivlet::test::NoteDocument;

namespace {

// Counts how often the document shows and closes it; it has no real window object.
class FakeWindow : public DocumentWindow {
public:
    void showWindow() override { ++shown; }
    void bringToFront() override {}
    void closeWindow() override { ++closed; }
    QObject* windowObject() const override { return nullptr; }
    int shown = 0;
    int closed = 0;
};

class DocumentBaseTest : public ::testing::Test {
protected:
    // The controller is one shared instance, so documents a test registered would reach the next
    // test; close removes each from the list, which is why the loop reads the front again until it
    // is empty.
    void TearDown() override
    {
        auto& controller = DocumentController::shared();
        while (!controller.documents().empty())
            controller.documents().front()->close();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

    // Wrapping the set in its own group makes it one undo step, the unit the change count follows.
    void step(NoteDocument& doc, Field& field, int value)
    {
        doc.undoManager().beginUndoGrouping();
        field.set(doc.undoManager(), value);
        doc.undoManager().endUndoGrouping();
    }
};

// Keeps only the permission bits; if stat fails st stays zeroed and 0 is returned.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

} // namespace

TEST_F(DocumentBaseTest, TheChangeCountFollowsTheUndoHistory)
{
    NoteDocument doc;
    Field field;
    std::vector<bool> announced;
    // Records each change of the edited flag: edit, undo, redo, save and undo past the save give
    // five entries, and the empty group adds none.
    const auto observation = doc.observe(DocumentBase::documentEditedKey, [&](const Change& c) {
        announced.push_back(c.newValue.toBool());
    });
    EXPECT_FALSE(doc.isDocumentEdited());

    // An empty group is no change.
    doc.undoManager().beginUndoGrouping();
    doc.undoManager().endUndoGrouping();
    EXPECT_FALSE(doc.isDocumentEdited());

    step(doc, field, 1);
    EXPECT_TRUE(doc.isDocumentEdited());
    ASSERT_TRUE(doc.undoManager().undo());
    EXPECT_FALSE(doc.isDocumentEdited());
    ASSERT_TRUE(doc.undoManager().redo());
    EXPECT_TRUE(doc.isDocumentEdited());

    // Saved, then undone past the save: edited again.
    doc.updateChangeCount(DocumentBase::ChangeType::Cleared);
    EXPECT_FALSE(doc.isDocumentEdited());
    ASSERT_TRUE(doc.undoManager().undo());
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(announced, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(DocumentBaseTest, NestedGroupsCountOnceWhenTheOutermostCloses)
{
    NoteDocument doc;
    Field field;
    doc.undoManager().beginUndoGrouping();
    doc.undoManager().beginUndoGrouping();
    field.set(doc.undoManager(), 3);
    doc.undoManager().endUndoGrouping();
    // Closing only the inner group does not mark the document; the outermost end does, and one
    // undo takes back the whole group.
    EXPECT_FALSE(doc.isDocumentEdited());
    doc.undoManager().endUndoGrouping();
    EXPECT_TRUE(doc.isDocumentEdited());
    ASSERT_TRUE(doc.undoManager().undo());
    EXPECT_FALSE(doc.isDocumentEdited());
}

TEST_F(DocumentBaseTest, AutosaveWritesAPrivateDraftAndRewritesTheSameOne)
{
    NoteDocument doc;
    bool saved = false;
    // The completion runs before autosaveWithCompletion returns, so saved can be asserted at once.
    doc.autosaveWithCompletion([&](bool ok, const Error&) { saved = ok; });
    ASSERT_TRUE(saved);
    const QString draft = doc.draftPath();
    ASSERT_FALSE(draft.isEmpty());
    EXPECT_EQ(QFileInfo(draft).path(), *DocumentController::draftsFolder());
    // The draft is readable by its owner only, and so is its folder.
    EXPECT_EQ(modeOf(draft), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(draft).path()), 0700u);

    doc.text = "note: second";
    // An empty completion is accepted; the second save reuses the draft's path and replaces its
    // contents.
    doc.autosaveWithCompletion({});
    EXPECT_EQ(doc.draftPath(), draft);
    QFile file(draft);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("note: second"));
}

TEST_F(DocumentBaseTest, NoDataIsAFailedAutosaveEvenWithoutAReason)
{
    for (const bool describe : {true, false}) {
        NoteDocument doc;
        // With failSaving the document gives no data; describeFailure decides whether it also
        // gives a reason, and the error must carry a description either way.
        doc.failSaving = true;
        doc.describeFailure = describe;
        LogCapture log;
        bool called = false;
        Error error;
        doc.autosaveWithCompletion([&](bool ok, const Error& e) {
            called = true;
            EXPECT_FALSE(ok);
            error = e;
        });
        EXPECT_TRUE(called);
        EXPECT_FALSE(error.description.isEmpty()) << describe;
        EXPECT_TRUE(doc.draftPath().isEmpty());
        // The failure is logged, and no draft path is kept.
        EXPECT_TRUE(log.texts().join("\n").contains(QStringLiteral("Autosave failed")));
    }
}

TEST_F(DocumentBaseTest, ClosingClosesTheWindowsDeletesTheDraftAndLeavesTheController)
{
    auto doc = std::make_shared<NoteDocument>();
    auto window = std::make_shared<FakeWindow>();
    doc->addWindowController(window);
    doc->showWindows();
    EXPECT_EQ(window->shown, 1);
    DocumentController::shared().addDocument(doc);
    doc->autosaveWithCompletion({});
    const QString draft = doc->draftPath();
    ASSERT_TRUE(QFile::exists(draft));

    std::weak_ptr<NoteDocument> weak = doc;
    doc->close();
    // The second close must do nothing, so the window is closed only once.
    doc->close();
    EXPECT_EQ(window->closed, 1);
    EXPECT_FALSE(QFile::exists(draft));
    EXPECT_TRUE(DocumentController::shared().documents().empty());
    EXPECT_TRUE(doc->isClosed());
    // With the test's pointer gone the document is freed, so neither the controller nor the window
    // still holds it.
    doc.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(DocumentBaseTest, CloseAllStopsAtTheFirstRefusal)
{
    auto& controller = DocumentController::shared();
    std::vector<std::shared_ptr<NoteDocument>> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(std::make_shared<NoteDocument>());
        controller.addDocument(docs.back());
    }
    // The second document refuses, so the first is already closed, the third is never asked, and
    // the result is false.
    docs[1]->mayClose = false;
    std::optional<bool> result;
    controller.closeAllDocuments([&](bool all) { result = all; });
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_TRUE(docs[0]->isClosed());
    EXPECT_FALSE(docs[1]->isClosed());
    EXPECT_EQ(docs[2]->asked, 0);
    EXPECT_EQ(controller.documents().size(), 2u);

    docs[1]->mayClose = true;
    // Once it agrees, the remaining two close and the result is true.
    controller.closeAllDocuments([&](bool all) { result = all; });
    EXPECT_TRUE(*result);
    EXPECT_TRUE(controller.documents().empty());
}

TEST_F(DocumentBaseTest, DraftsLeftBehindAreReopenedAndUnreadableOnesSetAside)
{
    const QString folder = *DocumentController::draftsFolder();
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write("good.scrivlet", "note: kept");
    write("bad.scrivlet", "garbage");
    // Only files named .scrivlet are drafts, so other.txt is neither reopened nor reported.
    write("other.txt", "note: not a draft");

    std::vector<Error> errors;
    const auto reopened = DocumentController::shared().reopenDrafts(
        [] { return std::make_shared<NoteDocument>(); }, &errors);
    ASSERT_EQ(reopened.size(), 1u);
    EXPECT_EQ(static_cast<NoteDocument&>(*reopened[0]).text, QByteArray("note: kept"));
    // The reopened document keeps the path of the draft it came from.
    EXPECT_EQ(reopened[0]->draftPath(), folder + "/good.scrivlet");
    EXPECT_EQ(DocumentController::shared().documents().size(), 1u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].description, QStringLiteral("not a note"));
    // The unreadable draft is renamed with an .unreadable suffix instead of deleted, and its error
    // text comes from the document's reader.
    EXPECT_TRUE(QFile::exists(folder + "/bad.scrivlet.unreadable"));
    EXPECT_FALSE(QFile::exists(folder + "/bad.scrivlet"));
}

// Quit asks every document in turn and acts only once all have answered: a Cancel on a later
// document leaves the earlier ones as they were, not half closed.
TEST_F(DocumentBaseTest, TheReviewBeforeQuittingClosesNothingUntilEveryDocumentAgreed)
{
    auto& controller = DocumentController::shared();
    std::vector<std::shared_ptr<NoteDocument>> docs;
    for (int i = 0; i < 3; ++i) {
        docs.push_back(std::make_shared<NoteDocument>());
        // Each document holds its answer until the test calls answer, so the review can be stepped
        // through one question at a time.
        docs.back()->answersLater = true;
        controller.addDocument(docs.back());
    }
    // The first two are edited; the last has nothing to lose.
    for (int i = 0; i < 2; ++i)
        docs[size_t(i)]->updateChangeCount(DocumentBase::ChangeType::Done);
    // Every document gets a draft, so the test can see which drafts the review deletes and which
    // it keeps.
    for (const auto& doc : docs)
        doc->autosaveWithCompletion({});

    std::optional<bool> result;
    controller.reviewUnsavedDocuments([&](bool all) { result = all; });
    EXPECT_EQ(docs[0]->asked, 1);
    EXPECT_EQ(docs[1]->asked, 0) << "one question at a time";
    docs[0]->answer(true);
    EXPECT_FALSE(docs[0]->isClosed()) << "nothing closes before all have answered";
    docs[1]->answer(false);
    // The first Cancel reports false at once, before the third document is asked.
    ASSERT_EQ(result, false);
    EXPECT_EQ(docs[2]->asked, 0) << "the first Cancel ends the round";
    for (const auto& doc : docs) {
        EXPECT_FALSE(doc->isClosed());
        EXPECT_TRUE(QFile::exists(doc->draftPath()));
    }
    EXPECT_EQ(controller.documents().size(), 3u);

    // Asked again, all agree: the edited ones are discarded with their drafts, the other stays
    // open with its draft for the next start.
    result.reset();
    controller.reviewUnsavedDocuments([&](bool all) { result = all; });
    docs[0]->answer(true);
    docs[1]->answer(true);
    // After two answers the result is still unset: the review reports only once the third has
    // answered.
    EXPECT_FALSE(result);
    docs[2]->answer(true);
    ASSERT_EQ(result, true);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(docs[size_t(i)]->isClosed()) << i;
        EXPECT_FALSE(QFile::exists(docs[size_t(i)]->draftPath())) << i;
    }
    // The unedited document is asked too, but agreeing leaves it open with its draft.
    EXPECT_FALSE(docs[2]->isClosed());
    EXPECT_TRUE(QFile::exists(docs[2]->draftPath()));
    ASSERT_EQ(controller.documents().size(), 1u);
    EXPECT_EQ(controller.documents().front(), docs[2]);
}

TEST_F(DocumentBaseTest, TheReviewSkipsADocumentThatClosedWhileItWaited)
{
    auto& controller = DocumentController::shared();
    auto first = std::make_shared<NoteDocument>();
    auto second = std::make_shared<NoteDocument>();
    first->answersLater = true;
    controller.addDocument(first);
    controller.addDocument(second);
    std::optional<bool> result;
    controller.reviewUnsavedDocuments([&](bool all) { result = all; });
    // The second closes while the first's question is still open; the review then skips it and
    // finishes with true.
    second->close();
    first->answer(true);
    EXPECT_EQ(result, true);
    EXPECT_EQ(second->asked, 0);
    EXPECT_FALSE(first->isClosed()) << "not edited: it stays, and keeps its draft";
}
