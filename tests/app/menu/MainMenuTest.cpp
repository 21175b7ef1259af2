// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/MainMenu.h"

#include "app/AppConstants.h"
#include "app/ShellTestSupport.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

#include <gtest/gtest.h>

using namespace scrivlet;
namespace keys = scrivlet::app::keys;

namespace {

// Builds the main menu for each test with a share submenu attached. The menu reads shortcuts from
// the fixture's defaults and names keys with the US layout.
class MainMenuTest : public test::ShellFixture {
protected:
    // setupMainMenu must run before any item is read, since the items are obtained through it.
    MainMenuTest() { menu.setupMainMenu(&share); }
    // Returns only the first shortcut of the item.
    QKeySequence shown(QAction* item) const { return item->shortcut(); }

    QMenu share;
    MainMenu menu{defaults, chain, *layout};
};

} // namespace

// The default capture shortcuts, registered by the fixture, are Ctrl+Shift+5 to 8, and Delete
// answers Backspace. Because a share submenu is attached, the share item is enabled.
TEST_F(MainMenuTest, CaptureItemsShowTheDefaultShortcutsAndDeleteAnswersBackspace)
{
    EXPECT_EQ(shown(menu.crosshairSnapshotMenuItem()), QKeySequence("Ctrl+Shift+5"));
    EXPECT_EQ(shown(menu.windowMenuItem()), QKeySequence("Ctrl+Shift+6"));
    EXPECT_EQ(shown(menu.imageFromClipboardMenuItem()), QKeySequence("Ctrl+Shift+7"));
    EXPECT_EQ(shown(menu.crosshairVideoMenuItem()), QKeySequence("Ctrl+Shift+8"));
    EXPECT_EQ(shown(menu.deleteMenuItem()), QKeySequence(Qt::Key_Backspace));
    EXPECT_EQ(menu.shareMenuItem()->menu(), &share);
    EXPECT_TRUE(menu.shareMenuItem()->isEnabled());
}

// A change to the setting shows on the item at once, without rebuilding the menu. On the US
// layout, key code 25 with Option and Control reads as Meta+Alt+9.
TEST_F(MainMenuTest, KeyEquivalentsFollowTheSettings)
{
    defaults.setValue(
        keys::windowSnapshotShortcut,
        *StoredShortcut::data(Shortcut(25, ModifierFlags::kOption | ModifierFlags::kControl)));
    EXPECT_EQ(shown(menu.windowMenuItem()), QKeySequence("Meta+Alt+9"));

    // Three unusable values: a stored record with key -1, bytes that are not a stored shortcut,
    // and a string. Each one clears the shortcut rather than keeping the old one or the default.
    const struct {
        const char* what = nullptr;
        Value value;
    } none[] = {
        {"a record without a key", *StoredShortcut::data(Shortcut(-1, ModifierFlags::kShift))},
        {"unreadable data", QByteArray("garbage")},
        {"a value of the wrong kind", QStringLiteral("Ctrl+6")}};
    for (const auto& c : none) {
        defaults.setValue(keys::windowSnapshotShortcut, c.value);
        EXPECT_TRUE(shown(menu.windowMenuItem()).isEmpty()) << c.what;
    }
    // Removing the key brings the registered default back.
    defaults.remove(keys::windowSnapshotShortcut);
    EXPECT_EQ(shown(menu.windowMenuItem()), QKeySequence("Ctrl+Shift+6")) << "back to the default";
    EXPECT_EQ(shown(menu.crosshairSnapshotMenuItem()), QKeySequence("Ctrl+Shift+5"))
        << "other items are untouched";
    // Bring to Front has no item in the main menu; its setting changes nothing here.
    defaults.setValue(keys::bringToFrontShortcut,
                      *StoredShortcut::data(Shortcut(0, ModifierFlags::kCommand)));
    // Checks every item in every menu for Ctrl+A, the sequence that code 0 with Command gives (as
    // the menu bar test below also shows).
    for (QMenu* m : menu.menus()) {
        for (QAction* a : m->actions())
            EXPECT_NE(a->shortcut(), QKeySequence("Ctrl+A")) << a->text().toStdString();
    }
}

// Key codes are named through the layout: on the German layout, code 6 with Command reads as
// Ctrl+Y. Passing nullptr to setupMainMenu attaches no share menu.
TEST_F(MainMenuTest, KeyEquivalentsNameTheKeyOfTheLayout)
{
    const auto german = KeyboardLayout::fromNames(QStringLiteral("de"));
    MainMenu germanMenu(defaults, chain, *german);
    germanMenu.setupMainMenu(nullptr);
    defaults.setValue(keys::crosshairSnapshotShortcut,
                      *StoredShortcut::data(Shortcut(6, ModifierFlags::kCommand)));
    EXPECT_EQ(shown(germanMenu.crosshairSnapshotMenuItem()), QKeySequence("Ctrl+Y"));
    EXPECT_FALSE(germanMenu.shareMenuItem()->isEnabled()) << "no share menu attached";
}

// Triggering an item sends its action through the chain. No other responder is in the chain, so
// the recording delegate receives every action in the order the items were triggered.
TEST_F(MainMenuTest, ItemsSendTheirCommandsThroughTheChain)
{
    const std::pair<QAction*, QString> items[] = {
        {menu.crosshairSnapshotMenuItem(), "crosshairSnapshot"},
        {menu.windowMenuItem(), "windowSnapshot"},
        {menu.imageFromClipboardMenuItem(), "imageFromClipboard"},
        {menu.crosshairVideoMenuItem(), "recordScreenAction"},
        {menu.undoMenuItem(), "undo"},
        {menu.redoMenuItem(), "redo"},
        {menu.deleteMenuItem(), "delete"},
        {menu.renameMenuItem(), "renameImage"},
        {menu.preferencesMenuItem(), "openPreferences"},
        {menu.sendFeedbackMenuItem(), "sendFeedback"},
        {menu.websiteMenuItem(), "openWebsite"},
        {menu.quitMenuItem(), "terminate"},
    };
    QStringList expected;
    for (const auto& [item, action] : items) {
        item->trigger();
        expected << action;
    }
    EXPECT_EQ(delegate.performed, expected);
}

// createMenuBar builds a new bar on each call but fills it with the same menu actions. A settings
// change therefore shows in every window's bar, as the shortcut check below shows.
TEST_F(MainMenuTest, EveryWindowsMenuBarSharesTheSameItems)
{
    std::unique_ptr<QMenuBar> first(menu.createMenuBar());
    std::unique_ptr<QMenuBar> second(menu.createMenuBar());
    // Three top-level titles. The first title's first item is the crosshair snapshot item, whose
    // shortcut is checked below.
    ASSERT_EQ(first->actions().size(), 3);
    EXPECT_EQ(first->actions(), second->actions());
    defaults.setValue(keys::crosshairSnapshotShortcut,
                      *StoredShortcut::data(Shortcut(0, ModifierFlags::kCommand)));
    EXPECT_EQ(first->actions()[0]->menu()->actions()[0]->shortcut(), QKeySequence("Ctrl+A"));
    // Alt belongs to the drawing tools: tapping it must not open the menus.
    EXPECT_EQ(first->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, first.get()),
              0);
    // No title contains '&', which Qt reads as a mnemonic marker, so no Alt+letter combination
    // opens a menu either.
    for (QAction* title : first->actions())
        EXPECT_FALSE(title->text().contains('&')) << title->text().toStdString();
}

TEST_F(MainMenuTest, TheHelpMenuCarriesTheProTips)
{
    std::unique_ptr<QMenuBar> bar(menu.createMenuBar());
    // Help is the last title, Pro Tips is its last item, and Pro Tips is a submenu of four items
    // ending with Share Link.
    QMenu* help = bar->actions().back()->menu();
    ASSERT_EQ(help->title(), "Help");
    QAction* proTips = help->actions().back();
    EXPECT_EQ(proTips->text(), "Pro Tips");
    ASSERT_NE(proTips->menu(), nullptr);
    ASSERT_EQ(proTips->menu()->actions().size(), 4);
    EXPECT_EQ(proTips->menu()->actions()[3]->text(), "Share Link");
}

namespace {

// Answers Undo as an editor window does: named after its step, enabled while there is one.
class History final : public Responder {
public:
    // Responds to undo only.
    bool respondsToAction(const QString& action) const override { return action == "undo"; }
    // Renames the sending item and returns whether it is enabled. An empty step gives "Undo",
    // disabled; the step "Scale" gives "Undo Scale", enabled.
    bool validateAction(const QString&, QObject* sender) const override
    {
        if (auto* item = qobject_cast<QAction*>(sender))
            item->setText(step.isEmpty() ? QStringLiteral("Undo") : "Undo " + step);
        return !step.isEmpty();
    }
    // Performing undo clears the step, so the next validation disables the item again.
    void performAction(const QString&, QObject*) override { step.clear(); }
    QString step;
};

} // namespace

// menus()[1] is the Edit menu. Its items are Undo, Redo, a separator (which has empty text) and
// Delete. Redo takes two sequences, Ctrl+Shift+Z and Ctrl+Y, while Undo takes only Ctrl+Z.
TEST_F(MainMenuTest, TheEditMenuUndoesAndRedoesFromTheKeysOfThisDesktop)
{
    QMenu* edit = menu.menus()[1];
    QStringList items;
    for (const QAction* item : edit->actions())
        items << item->text();
    EXPECT_EQ(items, (QStringList{"Undo", "Redo", "", "Delete"}));
    EXPECT_EQ(menu.undoMenuItem()->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
    EXPECT_EQ(menu.redoMenuItem()->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
}

// The Undo item's text and enabled state come from the responder's validateAction. It runs on
// revalidate and again each time the Edit menu is about to show.
TEST_F(MainMenuTest, UndoIsNamedAndEnabledByWhoAnswersItAsTheMenuOpens)
{
    History history;
    chain.setApplicationDelegate(&history);
    chain.revalidate();
    EXPECT_EQ(menu.undoMenuItem()->text(), QStringLiteral("Undo"));
    EXPECT_FALSE(menu.undoMenuItem()->isEnabled());

    // A step nobody announced is seen when the menu opens.
    history.step = QStringLiteral("Scale");
    // Emitting aboutToShow runs the same validation that opening the menu runs.
    emit menu.menus()[1]->aboutToShow();
    EXPECT_EQ(menu.undoMenuItem()->text(), QStringLiteral("Undo Scale"));
    EXPECT_TRUE(menu.undoMenuItem()->isEnabled());
    menu.undoMenuItem()->trigger();
    EXPECT_TRUE(history.step.isEmpty());
    // Puts the fixture's delegate back, because the chain outlives the local History object.
    chain.setApplicationDelegate(&delegate);
}
