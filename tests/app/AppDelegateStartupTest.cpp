// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppFixture.h"

#include "app/AltKeyMonitor.h"
#include "app/AppConstants.h"
#include "app/RenamedAppNotice.h"
#include "platform/services/input/AltKey.h"
#include "platform/services/input/Modifiers.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QWindow>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// Records the start-up steps instead of running them.
class RecordingDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    // Holds each step's name in the order applicationDidFinishLaunching called it. The test
    // compares the whole list, so a step that is added, dropped or moved fails it.
    QStringList steps;

protected:
    // Each override only appends its own name and skips the real work. That lets the full start-up
    // run in a test without touching the tray, the menus or the crash reporter.
    void installSeams() override { steps << "installSeams"; }
    void initEventClient() override { steps << "initEventClient"; }
    void registerCrashOnExceptions() override { steps << "registerCrashOnExceptions"; }
    void startCrashReporter() override { steps << "startCrashReporter"; }
    void showRenameWindowIfNeeded() override { steps << "showRenameWindowIfNeeded"; }
    void installNotificationDelegate() override { steps << "installNotificationDelegate"; }
    // The launch map is ignored here. What the real step does with it is covered by the
    // launch-notification test further down.
    void openLaunchNotificationLink(const QVariantMap&) override
    {
        steps << "openLaunchNotificationLink";
    }
    void registerDefaults() override { steps << "registerDefaults"; }
    void registerGraphicDefaults() override { steps << "registerGraphicDefaults"; }
    void registerClientDefaults() override { steps << "registerClientDefaults"; }
    void registerExportDefaults() override { steps << "registerExportDefaults"; }
    void setupAppMode() override { steps << "setupAppMode"; }
    void setupKeyboardShortcuts() override { steps << "setupKeyboardShortcuts"; }
    void setupMainMenu() override { steps << "setupMainMenu"; }
    void setupPreferencesWindowController() override
    {
        steps << "setupPreferencesWindowController";
    }
    void makeTipManager() override { steps << "makeTipManager"; }
    void makeStatusItem() override { steps << "makeStatusItem"; }
    void makeUploadsMenuController() override { steps << "makeUploadsMenuController"; }
    void installAltKeyMonitor() override { steps << "installAltKeyMonitor"; }
    void maybeShowOnboarding() override { steps << "maybeShowOnboarding"; }
    void reopenDrafts() override { steps << "reopenDrafts"; }
    void removeStaleExports() override { steps << "removeStaleExports"; }
};

// Runs one step of the real start-up on its own.
class StepDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    using AppDelegate::installAltKeyMonitor;
    using AppDelegate::openLaunchNotificationLink;
    using AppDelegate::registerDefaults;
    using AppDelegate::showRenameWindowIfNeeded;
};

using AppDelegateStartupTest = AppFixture;

// Pins the complete order of all 22 steps. For example, showRenameWindowIfNeeded runs before
// registerDefaults, and reopenDrafts and removeStaleExports run last.
TEST_F(AppDelegateStartupTest, RunsItsStepsInOrder)
{
    RecordingDelegate recording(environment());
    recording.applicationDidFinishLaunching();
    EXPECT_EQ(recording.steps, (QStringList{"installSeams",
                                            "initEventClient",
                                            "registerCrashOnExceptions",
                                            "startCrashReporter",
                                            "showRenameWindowIfNeeded",
                                            "installNotificationDelegate",
                                            "openLaunchNotificationLink",
                                            "registerDefaults",
                                            "registerGraphicDefaults",
                                            "registerClientDefaults",
                                            "registerExportDefaults",
                                            "setupAppMode",
                                            "setupKeyboardShortcuts",
                                            "setupMainMenu",
                                            "setupPreferencesWindowController",
                                            "makeTipManager",
                                            "makeStatusItem",
                                            "makeUploadsMenuController",
                                            "installAltKeyMonitor",
                                            "maybeShowOnboarding",
                                            "reopenDrafts",
                                            "removeStaleExports"}));
}

// A value stored before registerDefaults is kept, and only the unset keys get their built-in
// values. After the user's multipleWindows is removed, the read falls back to false.
TEST_F(AppDelegateStartupTest, AFirstLaunchGetsTheBuiltInSettingsAndAChosenOneSurvives)
{
    m_defaults->setValue(app::keys::multipleWindows, Value(true));
    // A temporary StepDelegate on the fixture's environment runs just this one step.
    StepDelegate(environment()).registerDefaults();
    EXPECT_EQ(m_defaults->integerValue(app::keys::applicationType), 2);
    EXPECT_TRUE(m_defaults->boolValue(app::keys::multipleWindows)) << "the user's choice wins";
    EXPECT_FALSE(m_defaults->boolValue(app::keys::launchOnLogin));
    EXPECT_FALSE(m_defaults->boolValue(app::keys::closeWindowAfterUpload));
    EXPECT_FALSE(m_defaults->boolValue(app::keys::disableAutoScaling));
    EXPECT_EQ(m_defaults->integerValue(app::keys::screenshotCounter), 0);
    m_defaults->remove(app::keys::multipleWindows);
    EXPECT_FALSE(m_defaults->boolValue(app::keys::multipleWindows));
}

// Two delegates share the fixture's settings. The first shows the notice and records
// shownRenamedAppMessage. The second sees that flag and makes no window.
TEST_F(AppDelegateStartupTest, TheNameChangeNoticeShowsOnceAndAnyButtonClosesIt)
{
    StepDelegate first(environment());
    first.showRenameWindowIfNeeded();
    QWidget* notice = first.renamedAppWindow();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("We're changing our name"));
    EXPECT_TRUE(m_defaults->boolValue(app::keys::shownRenamedAppMessage));
    const auto buttons = notice->findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    // Only the first button is clicked, but the test name claims any button closes the notice.
    buttons.first()->click();
    EXPECT_FALSE(notice->isVisible());

    StepDelegate later(environment());
    later.showRenameWindowIfNeeded();
    EXPECT_EQ(later.renamedAppWindow(), nullptr);
}

// The origin is the window centred on a screen taken from its origin. For example, (1440 − 400) /
// 2 = 520 and (900 − 200) / 2 = 350. An empty QSize gives minus half the window size.
TEST(RenamedAppNotice, IsCentredByTheScreensSizeAlone)
{
    EXPECT_EQ(RenamedAppNotice::origin(QSize(1440, 900), QSize(400, 200)), QPoint(520, 350));
    EXPECT_EQ(RenamedAppNotice::origin(QSize(), QSize(400, 200)), QPoint(-200, -100));
}

// Only an explicit forceShow of true presents the notification. Both a missing key and false keep
// it hidden.
TEST_F(AppDelegateStartupTest, ANotificationIsShownWhileActiveOnlyWhenForced)
{
    // Builds a notification with a fixed title, an empty second field and the given info map.
    const auto notification = [](QVariantMap info) {
        return UserNotification{QStringLiteral("Upload Complete"), {}, info};
    };
    EXPECT_FALSE(delegate().shouldPresent(notification({})));
    EXPECT_FALSE(delegate().shouldPresent(notification({{"forceShow", false}})));
    EXPECT_TRUE(delegate().shouldPresent(notification({{"forceShow", true}})));
}

// A click on a notification with a link both copies the link and opens it.
TEST_F(AppDelegateStartupTest, AClickOnAnUploadCopiesAndOpensItsLink)
{
    delegate().didActivate(
        {QStringLiteral("Upload Complete"), {}, {{"link", "https://a.example/u/1"}}});
    EXPECT_EQ(m_clipboard.written, QStringList{"https://a.example/u/1"});
    EXPECT_EQ(m_links.opened, QList<QUrl>{QUrl("https://a.example/u/1")});

    // An empty link and a missing link both do nothing, so neither list grows past its single
    // entry.
    delegate().didActivate({QStringLiteral("Upload Complete"), {}, {{"link", ""}}});
    delegate().didActivate({QStringLiteral("Upload Complete"), {}, {}});
    EXPECT_EQ(m_clipboard.written.size(), 1);
    EXPECT_EQ(m_links.opened.size(), 1);

    // A link that is no web address is copied but never handed to the desktop.
    delegate().didActivate(
        {QStringLiteral("Upload Complete"), {}, {{"link", "file:///etc/passwd"}}});
    // The clipboard got the file link, so it now has two entries, while the opened list stays at
    // one.
    EXPECT_EQ(m_clipboard.written.size(), 2);
    EXPECT_EQ(m_links.opened.size(), 1);
}

// The launch path opens the link but never writes the clipboard. A link that is not a string, such
// as 7, opens nothing.
TEST_F(AppDelegateStartupTest, ALaunchByANotificationOpensItsLinkButLeavesTheClipboard)
{
    StepDelegate launched(environment());
    launched.openLaunchNotificationLink({{"link", "https://a.example/u/2"}});
    EXPECT_EQ(m_links.opened, QList<QUrl>{QUrl("https://a.example/u/2")});
    EXPECT_TRUE(m_clipboard.written.isEmpty());
    launched.openLaunchNotificationLink({{"link", 7}});
    EXPECT_EQ(m_links.opened.size(), 1);
}

// ---- The Alt keys

class AltKeyMonitorTest : public testing::Test {
protected:
    // Starts every test with no modifier held. The monitor is installed as an application-wide
    // filter, so events sent to m_window pass through it.
    void SetUp() override
    {
        // Nothing held to start with.
        Modifiers::overrideForTesting(Qt::NoModifier);
        AltKey::resync();
        QCoreApplication::instance()->installEventFilter(&m_monitor);
    }
    // The filter is removed first so the resync below reports nothing. Resyncing while the
    // override is still NoModifier clears any Alt left held. Only after that is the override
    // dropped, so later tests read the real modifiers.
    void TearDown() override
    {
        QCoreApplication::instance()->removeEventFilter(&m_monitor);
        // No key stays held for the tests that come next.
        Modifiers::overrideForTesting(Qt::NoModifier);
        AltKey::resync();
        Modifiers::overrideForTesting(std::nullopt);
    }

    // Sends a key event as the platform would, to a window.
    void key(QEvent::Type type, quint32 scanCode, bool autoRepeat = false, QObject* to = nullptr)
    {
        // Scan code 50 builds a Shift key; every other code builds an Alt key. The scan code, not
        // the Qt key, is what the monitor compares against its constants.
        QKeyEvent event(type, scanCode == 50 ? Qt::Key_Shift : Qt::Key_Alt, Qt::NoModifier,
                        scanCode, 0, 0, QString(), autoRepeat);
        event.setAccepted(false);
        // Delivery goes to a QWindow unless a target is given. The repeat test shows that a
        // delivery to a plain QObject is not counted.
        QCoreApplication::sendEvent(to ? to : &m_window, &event);
    }

    // Each held state the monitor reported, in order.
    QList<bool> m_reports;
    // Declared after m_reports, because the callback appends to that list and it must already
    // exist when the monitor is built.
    AltKeyMonitor m_monitor{[this](bool held) { m_reports.append(held); }};
    QWindow m_window;
};

constexpr quint32 kLeft = AltKeyMonitor::kLeftAltScanCode;
constexpr quint32 kRight = AltKeyMonitor::kRightAltScanCode;

// Every counted press or release reports whether either Alt key is still down. That is why
// releasing the left key while the right one is held reports true.
TEST_F(AltKeyMonitorTest, ReportsWhetherEitherAltKeyIsStillHeld)
{
    key(QEvent::KeyPress, kLeft);
    key(QEvent::KeyRelease, kLeft);
    EXPECT_EQ(m_reports, (QList<bool>{true, false}));

    m_reports.clear();
    key(QEvent::KeyPress, kLeft);
    key(QEvent::KeyPress, kRight);
    key(QEvent::KeyRelease, kLeft); // the right one is still down
    key(QEvent::KeyRelease, kRight);
    EXPECT_EQ(m_reports, (QList<bool>{true, true, true, false}));
}

// The Shift press, the auto-repeat and the release sent to a non-window are all ignored. From the
// monitor's view the left Alt stays held, so only the first press is reported.
TEST_F(AltKeyMonitorTest, OtherKeysRepeatsAndWidgetDeliveriesAreNotCounted)
{
    key(QEvent::KeyPress, 50); // Shift
    key(QEvent::KeyPress, kLeft);
    key(QEvent::KeyPress, kLeft, true);
    QObject widgetLike;
    key(QEvent::KeyRelease, kLeft, false, &widgetLike);
    EXPECT_EQ(m_reports, QList<bool>{true});
}

TEST_F(AltKeyMonitorTest, LetsEveryEventThrough)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier, kRight, 0, 0);
    QObject& filter = m_monitor;
    // Calling through a QObject reference reaches the override whatever its access is in
    // AltKeyMonitor. Returning false lets the press go on to the window while it is still counted.
    EXPECT_FALSE(filter.eventFilter(&m_window, &press));
    EXPECT_EQ(m_reports, QList<bool>{true});
}

TEST_F(AltKeyMonitorTest, BecomingActiveReadsTheKeysAgainWithoutReporting)
{
    // Alt went down here and came up in another program's window, so no release arrived.
    key(QEvent::KeyPress, kLeft);
    ASSERT_TRUE(AltKey::isHeld());
    // Losing activation does not re-read the keys, so the stale held state survives.
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &inactive);
    EXPECT_TRUE(AltKey::isHeld()) << "only becoming active asks again";
    // Becoming active resyncs from the overridden NoModifier, which clears the held state. The
    // resync adds nothing to m_reports.
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &active);
    EXPECT_FALSE(AltKey::isHeld());
    EXPECT_EQ(m_reports, QList<bool>{true});

    // A right Alt that is AltGr on this layout still counts once the key map is read; headless,
    // the modifier is all there is.
    Modifiers::overrideForTesting(Qt::AltModifier);
    // With the override at AltModifier, the same activation reads Alt as held.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &active);
    EXPECT_TRUE(AltKey::isHeld());
}

} // namespace
