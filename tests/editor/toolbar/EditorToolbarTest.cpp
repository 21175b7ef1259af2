// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/EditorToolbar.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/toolbar/ToolbarPopUpButton.h"
#include "model/document/Document.h"

#include <QAction>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace scrivlet {
namespace {

// The export actions of the sharing layer as the toolbar sees them: eight shared actions in menu
// order, each shown or hidden by the test.
class FakeExportActions : public ToolbarExportActions {
public:
    // Each title becomes an item whose identifier is "Action" plus the title, in the order listed,
    // and every item starts hidden. setShared registers this object, so a toolbar reads these
    // items only if the fake exists before the toolbar is built, as it does in each test below.
    FakeExportActions()
    {
        for (const char* title :
             {"Upload", "Email", "Copy", "Message", "Tweet", "Post", "Save", "Drag"}) {
            auto action = std::make_unique<QAction>(QString::fromLatin1(title));
            // The item keeps a raw pointer while m_actions owns the action. Moving the unique_ptr
            // afterwards does not move the QAction itself, so the pointer stays valid.
            m_items.push_back({QStringLiteral("Action") + title, action.get(), false});
            m_actions.push_back(std::move(action));
        }
        setShared(this);
    }
    // Clearing the registration keeps later tests from seeing actions that no longer exist.
    ~FakeExportActions() override { setShared(nullptr); }

    std::vector<Item> items() const override { return m_items; }
    void popUpShareMenu(QWidget*) override {}

    // The flag is updated before the signal is sent, so a toolbar reading items() in response sees
    // the new state. The signal is sent even when nothing changed, which the repeated show and
    // hide calls below make use of.
    void show(const QString& identifier, bool shown)
    {
        for (Item& item : m_items) {
            if (item.identifier == identifier)
                item.showInToolbar = shown;
        }
        emit showInToolbarChanged(identifier, shown);
    }
    QAction* action(size_t i) const { return m_actions[i].get(); }

private:
    std::vector<Item> m_items;
    std::vector<std::unique_ptr<QAction>> m_actions;
};

// These are the sixteen defaults. "export" is at index 15, so shown actions are inserted at 15,
// just before it.
const QStringList withoutActions{
    "smallSpace", "arrowTool",    "textTool",   "overlayTool", "shapeTool",
    "penTool",    "pixelateTool", "cropTool",   "emojiTool",   "separator",
    "color",      "size",         "smallSpace", "resizeTool",  EditorToolbar::flexibleSpace,
    "export"};

TEST(EditorToolbar, WithoutSharedActionsTheDefaultItemsAreThere)
{
    EditorToolbar toolbar;
    EXPECT_EQ(toolbar.itemIdentifiers(), withoutActions);
    EXPECT_EQ(EditorToolbar::defaultItemIdentifiers(), withoutActions);
    EXPECT_NE(toolbar.colorPickerButton(), nullptr);
    EXPECT_NE(toolbar.sizeSlider(), nullptr);
    EXPECT_EQ(toolbar.toolTag("arrowTool"), 0);
    EXPECT_EQ(toolbar.toolTag("cropTool"), 9);
    // "export" is not a tool, so it has no tag and the lookup gives -1.
    EXPECT_EQ(toolbar.toolTag("export"), -1);
}

TEST(EditorToolbar, ShownActionsComeAndGoInMenuOrderBeforeTheShareButton)
{
    FakeExportActions actions;
    EditorToolbar toolbar;
    actions.show("ActionCopy", true);
    QStringList expected = withoutActions;
    expected.insert(15, "ActionCopy");
    EXPECT_EQ(toolbar.itemIdentifiers(), expected);

    // Save comes after Copy, and Upload before it, whatever order they are shown in.
    actions.show("ActionSave", true);
    actions.show("ActionUpload", true);
    // The menu order is Upload, Copy, Save. Upload goes in at 15 and pushes Copy to 16, so Save
    // lands at 17.
    expected.insert(15, "ActionUpload");
    expected.insert(17, "ActionSave");
    EXPECT_EQ(toolbar.itemIdentifiers(), expected);

    // Shown twice, inserted once; hidden, removed; hidden again, nothing.
    actions.show("ActionCopy", true);
    EXPECT_EQ(toolbar.itemIdentifiers().count("ActionCopy"), 1);
    actions.show("ActionCopy", false);
    actions.show("ActionCopy", false);
    EXPECT_FALSE(toolbar.itemIdentifiers().contains("ActionCopy"));
    // Unknown identifiers are refused: inserting or removing one returns false.
    EXPECT_FALSE(toolbar.insertItem("NoSuchItem", 3));
    EXPECT_FALSE(toolbar.removeItem("NoSuchItem"));
}

TEST(EditorToolbar, EveryWindowGetsItsOwnButtonForASharedAction)
{
    FakeExportActions actions;
    actions.show("ActionCopy", true);
    EditorToolbar first;
    EditorToolbar second;
    auto* a = qobject_cast<QToolButton*>(first.itemView("ActionCopy"));
    auto* b = qobject_cast<QToolButton*>(second.itemView("ActionCopy"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Index 2 in the constructor's list is "Copy". Both toolbars' buttons share that one action,
    // but each button belongs to its own toolbar.
    EXPECT_EQ(a->defaultAction(), actions.action(2));
    EXPECT_EQ(b->defaultAction(), actions.action(2));
    EXPECT_EQ(a->parentWidget(), &first);
}

TEST(EditorToolbar, ARecordingDisablesCropAndResizeWithTheirReasons)
{
    EditorToolbar picture;
    Document image;
    picture.updateForDocument(image);
    EXPECT_TRUE(picture.itemView("cropTool")->isEnabled());

    EditorToolbar recording;
    Document video;
    // A recording whose movie is missing is still a recording.
    video.readVideoFromURL(QStringLiteral("/nonexistent/movie.mov"), InputType::ScreenRecording);
    ASSERT_EQ(video.documentType(), DocumentType::Video);
    recording.updateForDocument(video);
    EXPECT_FALSE(recording.itemView("cropTool")->isEnabled());
    EXPECT_EQ(recording.itemView("cropTool")->toolTip(), "Cropping videos is coming soon!");
    EXPECT_FALSE(recording.itemView("resizeTool")->isEnabled());
    EXPECT_EQ(recording.itemView("resizeTool")->toolTip(), "Resizing videos is coming soon!");
    EXPECT_TRUE(recording.itemView("textTool")->isEnabled());
}

TEST(EditorToolbar, ToolKeysClickTheirItems)
{
    EditorToolbar toolbar;
    std::vector<int> chosen;
    QObject::connect(&toolbar, &EditorToolbar::toolChosen,
                     [&](QWidget*, int tag) { chosen.push_back(tag); });
    toolbar.performToolKey("textTool");
    toolbar.performToolKey("arrowTool");
    toolbar.performToolKey("emojiTool");
    // Only the text and arrow keys produce toolChosen, with tags 7 and 0. The emoji key adds
    // nothing.
    EXPECT_EQ(chosen, (std::vector<int>{7, 0}));
}

} // namespace
} // namespace scrivlet
