// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/WindowController.h"
#include "editor/EditorConstants.h"
#include "model/document/Document.h"
#include "platform/base/core/NotificationCenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace scrivlet {
namespace {

// Every post of the two window notifications, as observers of any window see them.
class WindowControllerTest : public ::testing::Test {
protected:
    // The observers are registered in the body, after every member including `controller` has been
    // built, so nothing the controller posts while it is constructed is recorded and each test
    // starts with `posts` empty. Passing nullptr as the object means posts from any sender are
    // caught.
    WindowControllerTest()
    {
        NotificationCenter& center = NotificationCenter::defaultCenter();
        m_tokens.push_back(center.observe(notifications::currentToolChanged, nullptr,
                                          [this](const Notification& n) { posts.push_back(n); }));
        m_tokens.push_back(center.observe(notifications::selectionIndexesChanged, nullptr,
                                          [this](const Notification& n) { posts.push_back(n); }));
    }

    std::vector<Notification> posts;
    WindowController controller;

private:
    // Holds the tokens returned by observe for as long as the fixture lives. The lambdas capture
    // `this`, so they belong to this fixture alone.
    std::vector<NotificationCenter::Token> m_tokens;
};

TEST_F(WindowControllerTest, ANewToolIsAnnouncedWithTheOldAndNewNumbers)
{
    // Arrow is the starting tool, and that is why the old-tool number posted below is 0.
    ASSERT_EQ(controller.currentTool(), Tool::Arrow);
    controller.setCurrentTool(Tool::Pen);

    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, notifications::currentToolChanged);
    EXPECT_EQ(posts[0].object, &controller);
    // Tools travel as numbers in the user info. Arrow is 0 and Pen is 6, the same numbering
    // toolFromNumber reads back.
    EXPECT_EQ(posts[0].userInfo.at(notifications::currentToolChangedOldToolKey), Value(0));
    EXPECT_EQ(posts[0].userInfo.at(notifications::currentToolChangedNewToolKey), Value(6));
    EXPECT_EQ(controller.currentTool(), Tool::Pen);
}

TEST_F(WindowControllerTest, TheCurrentToolAgainIsNotAnnounced)
{
    // Choosing the tool that is already current (Arrow from the start) posts nothing. Selections
    // below behave differently.
    controller.setCurrentTool(Tool::Arrow);
    EXPECT_TRUE(posts.empty());
}

TEST_F(WindowControllerTest, EverySelectionIsAnnouncedEvenAnEqualOne)
{
    // Setting an IndexSet equal to the current one still posts. Observers therefore cannot take a
    // post as proof that the selection changed.
    controller.setSelectionIndexes({1, 3});
    controller.setSelectionIndexes({1, 3});

    ASSERT_EQ(posts.size(), 2u);
    for (const Notification& n : posts) {
        EXPECT_EQ(n.name, notifications::selectionIndexesChanged);
        EXPECT_EQ(n.object, &controller);
        EXPECT_TRUE(n.userInfo.empty());
    }
    EXPECT_EQ(controller.selectionIndexes(), (IndexSet{1, 3}));
}

TEST_F(WindowControllerTest, TheUndoManagerIsTheDocuments)
{
    // With no document there is no undo manager, because it is taken from the document.
    EXPECT_EQ(controller.undoManager(), nullptr);
    Document document;
    controller.setDocument(&document);
    EXPECT_EQ(controller.document(), &document);
    EXPECT_EQ(controller.undoManager(), &document.undoManager());
    // No content area yet: no canvas either, and nobody is surprised.
    EXPECT_EQ(controller.canvasView(), nullptr);
    // Cleared before `document` goes out of scope, so the controller never points at a destroyed
    // local.
    controller.setDocument(nullptr);
}

TEST(ToolNumbers, NumbersOfNoToolMakeNoTool)
{
    struct Case {
        int number;
        Tool tool;
    };
    // Numbers below 0 (-1, -7), above the last tool (12), and 10, which lies between Crop at 9 and
    // Emoji at 11, all give Tool::None.
    for (const Case& c : {Case{-1, Tool::None}, Case{0, Tool::Arrow}, Case{6, Tool::Pen},
                          Case{9, Tool::Crop}, Case{10, Tool::None}, Case{11, Tool::Emoji},
                          Case{12, Tool::None}, Case{-7, Tool::None}}) {
        EXPECT_EQ(toolFromNumber(c.number), c.tool) << c.number;
    }
}

} // namespace
} // namespace scrivlet
