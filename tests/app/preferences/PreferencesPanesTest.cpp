// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppFixture.h"

#include "app/AppConstants.h"
#include "app/preferences/ActionPreferencesViewController.h"
#include "app/preferences/ActionTableCellView.h"
#include "app/preferences/GeneralPreferencesViewController.h"
#include "app/preferences/PreferencesWindowController.h"
#include "model/ModelConstants.h"
#include "platform/framework/ui/PreferencesPane.h"
#include "platform/services/desktop/LoginItem.h"
#include "sharing/ui/ExportActionsController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTest>

namespace scrivlet::test {
namespace {

// A login record that can be told to refuse a change.
class FakeLoginItem : public LoginItem {
public:
    // When refuses is true, setEnabled returns an error and leaves m_enabled as it was; otherwise
    // it stores the value and returns no error.
    explicit FakeLoginItem(bool refuses = false) : m_refuses(refuses) {}
    bool isEnabled() const override { return m_enabled; }
    std::optional<Error> setEnabled(bool enabled) override
    {
        if (m_refuses)
            return Error(QStringLiteral("test"), 1,
                         QStringLiteral("The autostart folder is locked."));
        m_enabled = enabled;
        return std::nullopt;
    }

private:
    bool m_refuses;
    // The fake starts disabled, so a pane built over it sees login start as off.
    bool m_enabled = false;
};

// makeGeneral builds a General pane over the fixture's defaults with a FakeLoginItem; passing true
// gives a login item that refuses every change.
class PreferencesTest : public AppFixture {
protected:
    std::unique_ptr<GeneralPreferencesViewController> makeGeneral(bool refuses = false)
    {
        return std::make_unique<GeneralPreferencesViewController>(
            *m_defaults, std::make_unique<FakeLoginItem>(refuses));
    }

    // The shared settings the Services and Actions panes write.
    SettingsGuard m_paneSettings{{QStringLiteral("kUploadServiceTypeKey")}};
};

TEST_F(PreferencesTest, TheWindowIsMadeOnFirstOpenWithItsFourPanesInOrder)
{
    auto e = environment();
    // The window's General pane builds its login item through this factory, so it gets a fake.
    e.makeLoginItem = [] { return std::make_unique<FakeLoginItem>(); };
    m_delegate = std::make_unique<AppDelegate>(e);
    m_delegate->applicationDidFinishLaunching();
    PreferencesWindowController* preferences = m_delegate->preferencesWindowController();
    ASSERT_NE(preferences, nullptr);
    // Launching makes only the controller; the window is built on the first openPreferences.
    EXPECT_FALSE(preferences->isWindowLoaded()) << "start-up does not pay for it";

    m_delegate->performAction(app::actions::openPreferences, nullptr);
    ASSERT_TRUE(preferences->isWindowLoaded());
    QWidget* window = preferences->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Preferences");
    QStringList order;
    QStringList labels;
    for (PreferencesPane* pane : preferences->panes()) {
        order << pane->identifier();
        labels << pane->toolbarItemLabel();
    }
    EXPECT_EQ(order, (QStringList{"GeneralPreferences", "ServicesPreferences", "ActionsPreferences",
                                  "ShortcutsPreferences"}));
    EXPECT_EQ(labels, (QStringList{"General", "Services", "Actions", "Shortcuts"}));
    // General is the pane selected when the window first opens.
    EXPECT_EQ(preferences->selectedPane()->identifier(), "GeneralPreferences");
    EXPECT_TRUE(preferences->selectPane(QStringLiteral("ShortcutsPreferences")));
    EXPECT_EQ(preferences->selectedPane()->identifier(), "ShortcutsPreferences");
    // selectPane returns false for an unknown identifier.
    EXPECT_FALSE(preferences->selectPane(QStringLiteral("Nothing")));

    // Opening again shows the same window instead of building a second one.
    m_delegate->performAction(app::actions::openPreferences, nullptr);
    EXPECT_EQ(preferences->window(), window) << "one window, shown again";
    window->close();
    // Closes the window and ends the app so the test leaves nothing running.
    m_delegate->applicationWillTerminate();
}

TEST_F(PreferencesTest, OnlyMovingIntoTheTrayAsksForARestart)
{
    struct Case {
        qint64 stored;
        qint64 chosen;
        bool restart;
    };
    // Among these pairs, the restart label appears only when 1 is chosen over a different stored
    // value. Every case still stores the chosen value.
    const Case cases[] = {{0, 1, true},  {2, 1, true},  {1, 1, false},
                          {1, 0, false}, {2, 0, false}, {0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " -> " << c.chosen);
        m_defaults->setValue(app::keys::applicationType, c.stored);
        auto pane = makeGeneral();
        // The pop-up starts on the item whose data equals the stored value, and the restart label
        // starts hidden.
        EXPECT_EQ(pane->showIconInPopUpButton()->currentData().toInt(), c.stored);
        EXPECT_TRUE(pane->rebootRequiredLabel()->isHidden());
        // findData turns the chosen value into the item's index, as the user's pick would.
        pane->changeApplicationType(pane->showIconInPopUpButton()->findData(int(c.chosen)));
        EXPECT_EQ(!pane->rebootRequiredLabel()->isHidden(), c.restart);
        EXPECT_EQ(m_defaults->integerValue(app::keys::applicationType), c.chosen);
    }
    auto pane = makeGeneral();
    QStringList titles;
    // Titles are read by index, which is separate from the data values the cases use.
    for (int i = 0; i < pane->showIconInPopUpButton()->count(); ++i)
        titles << pane->showIconInPopUpButton()->itemText(i);
    EXPECT_EQ(titles, (QStringList{"Dock and menu bar", "Only in dock", "Only in menu bar"}));
}

TEST_F(PreferencesTest, EachBoxStoresOneOrZero)
{
    struct Case {
        // A pointer to a getter, so one loop can drive each box.
        QCheckBox* (GeneralPreferencesViewController::*box)() const;
        QString key;
    };
    const Case cases[] = {
        {&GeneralPreferencesViewController::closeWindowButton, app::keys::closeWindowAfterUpload},
        {&GeneralPreferencesViewController::multipleWindowsButton, app::keys::multipleWindows},
        {&GeneralPreferencesViewController::invertArrowButton, keys::invertArrow},
        {&GeneralPreferencesViewController::disableScalingButton, app::keys::disableAutoScaling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // 1 is stored before the pane is built, so the box must start checked from the stored
        // value.
        m_defaults->setValue(c.key, qint64(1));
        auto pane = makeGeneral();
        QCheckBox* box = (pane.get()->*c.box)();
        EXPECT_TRUE(box->isChecked());
        box->click();
        // Each click writes qint64 0 or 1, not a bool.
        EXPECT_EQ(m_defaults->value(c.key), Value(qint64(0)));
        box->click();
        EXPECT_EQ(m_defaults->value(c.key), Value(qint64(1)));
    }

    // The welcome window's box is the setting turned round.
    auto pane = makeGeneral();
    EXPECT_TRUE(pane->showWelcomeScreenAtLaunchButton()->isChecked());
    pane->showWelcomeScreenAtLaunchButton()->click();
    // Unchecking the welcome box stores 1 under the hidden key.
    EXPECT_EQ(m_defaults->value(app::keys::userWantsOnboardingHidden), Value(qint64(1)));
    // A new pane reads that 1 and shows the welcome box unchecked.
    EXPECT_FALSE(makeGeneral()->showWelcomeScreenAtLaunchButton()->isChecked());
}

TEST_F(PreferencesTest, ALoginStartThatCannotBeSetSaysSoAndShowsWhatIsReal)
{
    WaitingAlerts alerts;
    // A pane whose login item refuses: the click must leave the box unchecked, leave launchOnLogin
    // false, and raise exactly one alert.
    auto pane = makeGeneral(true);
    pane->launchAtLoginButton()->click();
    EXPECT_FALSE(pane->launchAtLoginButton()->isChecked());
    EXPECT_FALSE(m_defaults->boolValue(app::keys::launchOnLogin));
    ASSERT_EQ(alerts.shown.size(), 1u);
    // Answers the alert with button 0 so it does not stay waiting.
    alerts.answer(0);

    auto working = makeGeneral();
    working->launchAtLoginButton()->click();
    EXPECT_TRUE(working->launchAtLoginButton()->isChecked());
    // With a login item that accepts, the box checks and stores 1.
    EXPECT_EQ(m_defaults->value(app::keys::launchOnLogin), Value(qint64(1)));
}

TEST_F(PreferencesTest, TheActionsPanePutsActionsInTheToolbar)
{
    ExportActionsController actions;
    ActionPreferencesViewController pane(actions);
    // Eight rows are expected, in the title order listed below.
    ASSERT_EQ(pane.numberOfRows(), 8);
    QStringList titles;
    for (int row = 0; row < pane.numberOfRows(); ++row)
        titles << pane.cell(row)->textField()->text();
    EXPECT_EQ(titles,
              (QStringList{"Upload", "Email", "Copy", "Message", "Tweet", "Post", "Save", "Drag"}));

    ExportAction* email = actions.exportAction(ExportActionType::Email);
    const bool before = email->showInToolbar();
    // Row 1 is Email in that order, and its toggle starts at the action's current toolbar flag.
    ActionTableCellView* emailRow = pane.cell(1);
    EXPECT_EQ(emailRow->toggleButton()->isChecked(), before);
    // Each click flips showInToolbar, so two clicks bring it back to its first value.
    emailRow->toggleButton()->click();
    EXPECT_EQ(email->showInToolbar(), !before);
    emailRow->toggleButton()->click();
    EXPECT_EQ(email->showInToolbar(), before);

    EXPECT_FALSE(pane.cell(3)->toggleButton()->isEnabled()) << "Message has no toolbar item here";
    // The row index is past the eighth row; the test only needs the call to return.
    pane.toggleInToolbar(42, true);

    // Another service: the rows are made again, with the Upload row's new picture.
    const ActionTableCellView* uploadRow = pane.cell(0);
    const QImage picture = uploadRow->imageView()->pixmap().toImage();
    // Nothing is called on the pane between this write and the check, so the pane must react to
    // the setting change on its own and redraw the Upload row's picture.
    UserDefaults::standard().setValue(QStringLiteral("kUploadServiceTypeKey"), qint64(1));
    EXPECT_NE(pane.cell(0)->imageView()->pixmap().toImage(), picture);
}

} // namespace
} // namespace scrivlet::test
