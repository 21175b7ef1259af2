// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/Document.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/export/Export.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/framework/document/DocumentController.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace scrivlet;
using scrivlet::test::ManualPool;

namespace {

Picture flatPicture(int w, int h, QColor colour = Qt::white)
{
    // A premultiplied ARGB picture filled with one colour, here 100 × 80 points for every fixture.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return Picture::fromPixels(image);
}

std::shared_ptr<Graphic> rectangle(double x)
{
    // A 20 × 20 square from (x, 10) to (x + 20, 30). rectangle(30), for example, covers x from 30
    // to 50.
    auto mark = ShapeRectangle::descriptor().create({x, 10});
    HandleArray h;
    h[0] = {x, 10};
    h[1] = {x + 20, 10};
    h[2] = {x + 20, 30};
    h[3] = {x, 30};
    mark->setHandles(h);
    return mark;
}

class DocumentUndoTest : public ::testing::Test {
protected:
    // The default export settings are registered before the picture is set and the document set
    // up.
    DocumentUndoTest()
    {
        Export::registerDefaults();
        doc.setImage(std::make_unique<Image>(flatPicture(100, 80), &pool));
        doc.commonSetupForURL(QStringLiteral("/tmp/Shot.png"), InputType::AreaSnapshot);
        // Groups are opened and closed by hand, as the editor does around each gesture.
        doc.undoManager().setGroupsByEvent(false);
    }

public:
    // Removes the drafts folder written by the autosave tests, when such a folder is known.
    ~DocumentUndoTest() override
    {
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    UndoManager& undo() { return doc.undoManager(); }
    // Runs `change` as one undo group.
    template <typename F> void group(F change)
    {
        // Every call to `group` opens and closes exactly one group, making one undo step.
        undo().beginUndoGrouping();
        change();
        undo().endUndoGrouping();
    }
    // Puts marks into the document as an earlier, finished step.
    void add(const Document::GraphicList& marks)
    {
        // Wrapping the insertion in its own group makes it a finished step that later undo calls
        // can reach.
        group([&] {
            IndexSet at;
            for (size_t i = 0; i < marks.size(); ++i)
                at.add(doc.graphics().size() + i);
            doc.insertGraphics(marks, at);
        });
    }

    // The pool is declared before `doc`, so it is built first and destroyed last, outliving the
    // document that uses it.
    ManualPool pool;
    Document doc{&pool};
};

} // namespace

TEST_F(DocumentUndoTest, InsertionAndRemovalFollowIndexSetRules)
{
    Document::GraphicList abcde;
    for (int i = 0; i < 5; ++i)
        abcde.push_back(rectangle(i * 30));
    add(abcde);

    // Removing indexes 1 and 3 from a b c d e leaves a c e.
    group([&] { doc.removeGraphicsAtIndexes({1, 3}); });
    EXPECT_EQ(doc.graphics(), (Document::GraphicList{abcde[0], abcde[2], abcde[4]}));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(doc.graphics(), abcde);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(doc.graphics(), (Document::GraphicList{abcde[0], abcde[2], abcde[4]}));

    // Inserted marks end up at the indexes given.
    const auto x = rectangle(200);
    const auto y = rectangle(250);
    // Indexes name places in the result, so x lands at 0 and y at 2: x a y c e.
    group([&] { doc.insertGraphics({x, y}, {0, 2}); });
    EXPECT_EQ(doc.graphics(), (Document::GraphicList{x, abcde[0], y, abcde[2], abcde[4]}));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(doc.graphics(), (Document::GraphicList{abcde[0], abcde[2], abcde[4]}));
}

TEST_F(DocumentUndoTest, IndexesThatDoNotFitChangeNothing)
{
    add({rectangle(0), rectangle(30)});
    const auto before = doc.graphics();
    group([&] {
        // Each of these three calls breaks an index rule and must leave the list alone without
        // filing an action.
        doc.insertGraphics({rectangle(60)}, {3});                // beyond the end
        doc.insertGraphics({rectangle(60), rectangle(90)}, {0}); // counts differ
        doc.removeGraphicsAtIndexes({2});                        // no such mark
    });
    EXPECT_EQ(doc.graphics(), before);
    // What can be undone is the earlier add alone.
    EXPECT_TRUE(undo().canUndo()); // only the earlier step
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(DocumentUndoTest, ObserversOfGraphicsHearEveryInsertionAndRemovalWithIndexes)
{
    std::vector<std::pair<ChangeKind, std::vector<size_t>>> heard;
    const auto observation = doc.observe(
        keys::graphics, [&](const Change& c) { heard.emplace_back(c.kind, c.indexes); });
    const auto a = rectangle(0);
    const auto b = rectangle(30);
    add({a, b});
    group([&] { doc.removeGraphicsAtIndexes({1}); });
    ASSERT_TRUE(undo().undo());
    // The add reports indexes 0 and 1, the removal 1, and its undo puts b back at 1.
    const std::vector<std::pair<ChangeKind, std::vector<size_t>>> expected{
        {ChangeKind::Insertion, {0, 1}},
        {ChangeKind::Removal, {1}},
        {ChangeKind::Insertion, {1}},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(DocumentUndoTest, TheUndoRecordOwnsRemovedMarks)
{
    std::weak_ptr<Graphic> weak;
    {
        auto mark = rectangle(0);
        weak = mark;
        add({mark});
    }
    group([&] { doc.removeGraphicsAtIndexes({0}); });
    // Once the local pointer is gone, only the undo record can keep the removed mark alive.
    ASSERT_FALSE(weak.expired());
    ASSERT_TRUE(undo().undo());
    ASSERT_EQ(doc.graphics().size(), 1u);
    EXPECT_EQ(doc.graphics()[0], weak.lock());
}

TEST_F(DocumentUndoTest, AMarkMadeAndSizedInOneGroupIsOnlyRemovedByUndo)
{
    const auto mark = rectangle(0);
    group([&] {
        doc.insertGraphics({mark}, {0});
        EXPECT_TRUE(doc.isInsertedInCurrentUndoGroup(mark.get()));
        HandleArray h = mark->handles();
        h[2] = {90, 70};
        mark->setHandles(h);
        mark->setColor(Color::rgb(0, 0, 1));
        // Changes to a mark inserted in the same group file no old values, since undo removes the
        // mark outright.
        EXPECT_EQ(doc.undoGroupOldPropertiesPerGraphic(), nullptr);
    });
    EXPECT_FALSE(doc.isInsertedInCurrentUndoGroup(mark.get()));
    ASSERT_TRUE(undo().undo());
    EXPECT_TRUE(doc.graphics().empty());
    EXPECT_FALSE(undo().canUndo());
    ASSERT_TRUE(undo().redo());
    ASSERT_EQ(doc.graphics().size(), 1u);
    // Redo brings the mark back with the size it was given in the group.
    EXPECT_EQ(doc.graphics()[0]->handles()[2], Point(90, 70));
}

TEST_F(DocumentUndoTest, ADragOfTwoMarksIsOneActionThatRestoresBoth)
{
    const auto a = rectangle(0);
    const auto b = rectangle(50);
    add({a, b});
    const HandleArray startA = a->handles();
    const HandleArray startB = b->handles();

    std::shared_ptr<Document::GraphicPropertiesMap> map;
    group([&] {
        for (int step = 1; step <= 4; ++step) {
            for (const auto& mark : {a, b})
                mark->translateWithDelta({3, 2}, {});
            // The first translation creates the map. Every later step must reuse that same map.
            if (!map)
                map = doc.undoGroupOldPropertiesPerGraphic();
            // Every change of the group lands in the one registered map.
            EXPECT_EQ(doc.undoGroupOldPropertiesPerGraphic(), map);
        }
        ASSERT_TRUE(map);
        ASSERT_EQ(map->size(), 2u);
        // Entries 0 and 1 hold the handles from before the first step, not from any later one.
        EXPECT_EQ(*(*map)[0].values.at(keys::handles).custom<HandleArray>(), startA);
        EXPECT_EQ(*(*map)[1].values.at(keys::handles).custom<HandleArray>(), startB);
    });
    // Closing the group ends the map.
    EXPECT_EQ(doc.undoGroupOldPropertiesPerGraphic(), nullptr);
    const HandleArray endA = a->handles();
    const HandleArray endB = b->handles();

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(a->handles(), startA);
    EXPECT_EQ(b->handles(), startB);
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(a->handles(), endA);
    EXPECT_EQ(b->handles(), endB);
    // The drag and the insertion are two steps, no more.
    ASSERT_TRUE(undo().undo());
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(DocumentUndoTest, TheFirstOldValueOfAGroupWinsAndEqualValuesFileNothing)
{
    const auto mark = rectangle(0);
    mark->setColor(Color::rgb(1, 0, 0));
    add({mark});
    group([&] {
        // Red is the value filed. Blue, the middle value, is never restored.
        mark->setColor(Color::rgb(0, 0, 1));
        mark->setColor(Color::rgb(0, 1, 0));
    });
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(mark->color(), Color::rgb(1, 0, 0));
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(mark->color(), Color::rgb(0, 1, 0));

    // Back and forth within a group still files the start value, and setting the colour it
    // already has files nothing at all.
    undo().removeAllActions();
    // The mark is already green, so nothing is filed and there is nothing to undo.
    group([&] { mark->setValue(keys::color, Color::rgb(0, 1, 0)); });
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(DocumentUndoTest, NothingIsFiledWhileRegistrationIsOff)
{
    const auto mark = rectangle(0);
    group([&] {
        undo().disableUndoRegistration();
        doc.insertGraphics({mark}, {0});
        mark->setColor(Color::rgb(0, 0, 1));
        EXPECT_FALSE(doc.isInsertedInCurrentUndoGroup(mark.get()));
        undo().enableUndoRegistration();
        // Registration is back within the same group: this change is filed.
        mark->setSize(2);
    });
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(doc.graphics().size(), 1u);
    EXPECT_EQ(mark->size(), 0);
    EXPECT_EQ(mark->color(), Color::rgb(0, 0, 1));
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(DocumentUndoTest, ATextFittingItselfFilesNothingAndIsWatchedAgainAfterwards)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({10, 10}));
    add({text});
    const HandleArray before = text->handles();
    HandleArray fitted = before;
    fitted[2] = fitted[2] + Point(40, -10);

    group([&] {
        // The fitted handles are set with registration off, so the group files nothing.
        text->undoRegistrationForHandlesChangeDisabled(true);
        text->setHandles(fitted);
        text->undoRegistrationForHandlesChangeDisabled(false);
    });
    ASSERT_TRUE(undo().undo()); // only the insertion is there to undo
    EXPECT_TRUE(doc.graphics().empty());
    ASSERT_TRUE(undo().redo());
    EXPECT_FALSE(undo().canRedo());

    // With registration back on, a move is filed. Its undo returns to the fitted box, not the
    // original one.
    group([&] { text->translateWithDelta({5, 5}, {}); });
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(text->handles(), fitted);
}

TEST_F(DocumentUndoTest, TheTextWidthComesBackAsNone)
{
    auto text = scrivlet::test::editedText();
    text->setTextContainerWidth(std::nullopt);
    add({text});
    group([&] { text->setTextContainerWidth(150.0); });
    ASSERT_TRUE(undo().undo());
    // Undo must restore "no width", not a width of zero.
    EXPECT_FALSE(text->textContainerWidth());
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(text->textContainerWidth(), 150.0);
}

TEST_F(DocumentUndoTest, UndoingACropRestoresThePictureAndShadowAndRedoLeavesTheShadowOff)
{
    // A window snapshot gives the picture a shadow, which the crop below removes.
    doc.setInputType(InputType::WindowSnapshot);
    Image& image = *doc.image();
    ASSERT_TRUE(image.hasShadow());
    group([&] { image.cropToRect(Rect(10, 10, 40, 30)); });
    EXPECT_FALSE(image.hasShadow());
    EXPECT_EQ(image.image().pointSize(), Size(40, 30));

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(image.image().pointSize(), Size(100, 80));
    EXPECT_TRUE(image.hasShadow());
    // Undoing the crop also restores the scale to 100.
    EXPECT_EQ(image.scale(), 100);

    // The crop had taken the shadow away; redoing it must too.
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(image.image().pointSize(), Size(40, 30));
    EXPECT_FALSE(image.hasShadow());

    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(image.image().pointSize(), Size(100, 80));
    EXPECT_TRUE(image.hasShadow());
}

TEST_F(DocumentUndoTest, UndoingAResizeRestoresScaleAndSize)
{
    Image& image = *doc.image();
    // Halving the scale halves the point size, from 100 × 80 to 50 × 40.
    group([&] { image.setScale(50); });
    EXPECT_EQ(image.image().pointSize(), Size(50, 40));
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(image.scale(), 100);
    EXPECT_EQ(image.image().pointSize(), Size(100, 80));
    ASSERT_TRUE(undo().redo());
    EXPECT_EQ(image.scale(), 50);

    // A crop made at 50 % comes undone at 100 %, its picture half size: kept as it always was.
    group([&] { image.cropToRect(Rect(0, 0, 20, 20)); });
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(image.scale(), 100);
    EXPECT_EQ(image.image().pointSize(), Size(50, 40));
}

TEST_F(DocumentUndoTest, EveryGroupBoundaryDropsTheCachedExport)
{
    const auto mark = rectangle(0);
    add({mark});
    // Any bytes will do. The test checks only that the cache is dropped.
    const auto cached = [&] { doc.setCachedExportData(QByteArray("GIF89a")); };

    cached();
    group([&] { mark->setSize(1); });
    EXPECT_FALSE(doc.cachedExportData());

    cached();
    ASSERT_TRUE(undo().undo());
    EXPECT_FALSE(doc.cachedExportData());

    cached();
    // Even an empty group drops the cache.
    group([] {});
    EXPECT_FALSE(doc.cachedExportData());
}

TEST_F(DocumentUndoTest, AutosaveLeavesAPictureDocumentUnchangedAndSkipsRecordings)
{
    add({rectangle(0)});
    ASSERT_TRUE(doc.isDocumentEdited());
    // A successful autosave writes the draft and clears the edited flag.
    doc.autosave();
    EXPECT_FALSE(doc.isDocumentEdited());
    ASSERT_FALSE(doc.draftPath().isEmpty());
    EXPECT_TRUE(QFile::exists(doc.draftPath()));

    // A document that cannot be saved stays changed.
    Document empty(&pool);
    empty.autosave();
    EXPECT_TRUE(empty.isDocumentEdited());
}

TEST_F(DocumentUndoTest, AutosaveOfARecordingDoesNothing)
{
    Document video(&pool);
    // Reading a missing file fails but still makes the document a video one.
    EXPECT_FALSE(video.readVideoFromURL(QStringLiteral("/nonexistent/movie.mov"),
                                        InputType::ScreenRecording));
    ASSERT_EQ(video.documentType(), DocumentType::Video);
    video.autosave();
    EXPECT_FALSE(video.isDocumentEdited());
    // Autosave writes no draft for a recording.
    EXPECT_TRUE(video.draftPath().isEmpty());
}
