// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up puts the shell's parts together: the tray and its menu, the main menu in every
// editor window, the app mode, the share actions of the editor toolbar and the shell commands.
#include "app/AppFixture.h"
#include "app/ShellTestSupport.h"

#include "app/AppConstants.h"
#include "app/menu/MainMenu.h"
#include "app/mode/AppModeController.h"
#include "app/tray/StatusBarController.h"
#include "editor/toolbar/ToolbarExportActions.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "model/document/Document.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/StoredShortcut.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/hotkeys/GlobalShortcutBackend.h"
#include "platform/services/keyboard/ModifierFlags.h"
#include "platform/services/keyboard/Shortcut.h"
#include "sharing/ui/ExportActionsController.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QtTest/QTest>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

// The real start-up on a fake tray and taskbar, without the crash reporter's signal handlers.
class WiredDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;

protected:
    // Skips only the crash reporter step; the rest of the real start-up runs.
    void startCrashReporter() override {}
};

// Collects the texts of the menu's actions in order, leaving out separators.
QStringList titles(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            out << action->text();
    }
    return out;
}

// System-wide shortcuts the test presses.
class PressableShortcuts final : public GlobalShortcutBackend {
public:
    // Accepts every registration without asking the system. press passes the settings key to the
    // base class's activate, as a real system press would.
    bool registerShortcut(const QString&, const QString&, const Shortcut&) override { return true; }
    void unregisterShortcut(const QString&) override {}
    void press(const QString& defaultsKey) const { activate(defaultsKey); }
};

// Answers every alert with its first button and keeps them.
class RecordingAlerts final : public AlertPresenter {
public:
    // Keeps the alert and the window it was shown on, then answers 0 before returning. Code
    // waiting on the answer therefore carries on synchronously.
    void present(QObject* window, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert);
        windows.push_back(window);
        answer(0);
    }
    std::vector<Alert> shown;
    std::vector<QObject*> windows;
};

class AppDelegateWiringTest : public AppFixture {
protected:
    // The recorder is installed as the shared presenter for the test, and TearDown clears it again
    // before the fixture's own teardown.
    void SetUp() override
    {
        AppFixture::SetUp();
        AlertPresenter::setShared(&m_alerts);
    }
    void TearDown() override
    {
        AlertPresenter::setShared(nullptr);
        AppFixture::TearDown();
        // Closed editor windows go with a deferred delete; no window outlives the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Marks the rename notice as shown and sets userWantsOnboardingHidden ahead of start-up. An
    // optional applicationType is stored before launching so the mode reads it at start. The
    // factories keep raw pointers to the fakes they hand over, and those pointers stay null until
    // start-up calls them.
    void launch(std::optional<qint64> applicationType = std::nullopt)
    {
        m_defaults->setValue(app::keys::shownRenamedAppMessage, Value(true));
        m_defaults->setValue(app::keys::userWantsOnboardingHidden, Value(true));
        if (applicationType)
            m_defaults->setValue(app::keys::applicationType, Value(*applicationType));
        auto e = environment();
        e.tray = &m_tray;
        e.makeTaskbarPresence = [this] {
            auto presence = std::make_unique<FakeTaskbarPresence>();
            m_taskbar = presence.get();
            return presence;
        };
        e.makeShortcutBackend = [this] {
            auto shortcuts = std::make_unique<PressableShortcuts>();
            m_shortcuts = shortcuts.get();
            return shortcuts;
        };
        m_delegate = std::make_unique<WiredDelegate>(e);
        m_delegate->applicationDidFinishLaunching();
    }

    // Writes a 32×24 picture to the same path on each call, overwriting the last one.
    QString picture()
    {
        const QString path = m_home.filePath(QStringLiteral("shot.png"));
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkMagenta);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    FakeTray m_tray;
    FakeTaskbarPresence* m_taskbar = nullptr;
    PressableShortcuts* m_shortcuts = nullptr;
    RecordingAlerts m_alerts;
};

} // namespace

// Start-up makes exactly one tray. Its menu has seven commands, and the main menu's share item
// uses the shared controller's menu rather than a copy.
TEST_F(AppDelegateWiringTest, TheTrayShowsTheCommandsAndTheMainMenuTheShareAndUploadsMenus)
{
    launch();
    ASSERT_EQ(m_tray.made, 1);
    ASSERT_NE(m_tray.last->menu, nullptr);
    EXPECT_EQ(titles(m_tray.last->menu),
              (QStringList{"Crosshair Snapshot", "Window Snapshot", "Image from Clipboard",
                           "Record Screen", "Bring to Front", "Preferences", "Quit Scrivlet"}));
    EXPECT_EQ(m_tray.last->toolTip, QStringLiteral("Scrivlet"));

    MainMenu* menu = delegate().mainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->shareMenuItem()->menu(),
              ExportActionsController::sharedController().mainMenuShareMenu());
    EXPECT_EQ(titles(menu->uploadsMenu()), QStringList{"No uploads"})
        << "the recent-uploads menu is filled at once";
    EXPECT_EQ(menu->crosshairSnapshotMenuItem()->shortcut(), QKeySequence("Ctrl+Shift+5"));
}

// The editor's menu bar holds File, Edit and Help. Its Help entry is the main menu's own help menu
// object.
TEST_F(AppDelegateWiringTest, AnEditorWindowGetsTheMenuBarAndTheToolbarTheShareActions)
{
    launch();
    delegate().openFiles({picture()}, InputType::FileOpened);
    ASSERT_EQ(m_documents.documents().size(), 1u);
    const auto& windows = m_documents.documents().front()->windowControllers();
    ASSERT_EQ(windows.size(), 1u);
    auto* window = dynamic_cast<EditorDocumentWindow*>(windows.front().get());
    ASSERT_NE(window, nullptr);
    auto* bar = window->widget()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (const QAction* action : bar->actions())
        menus << action->text();
    EXPECT_EQ(menus, (QStringList{"File", "Edit", "Help"}));
    EXPECT_EQ(bar->actions().last()->menu(), delegate().mainMenu()->helpMenu());
    EXPECT_EQ(delegate().mainMenu()->helpMenu()->objectName(), MainMenu::helpMenuName);

    QStringList identifiers;
    for (const auto& item : ToolbarExportActions::shared().items())
        identifiers << item.identifier;
    // The editor toolbar's share items, in the order they appear.
    EXPECT_EQ(identifiers,
              (QStringList{"ActionUpload", "ActionEmail", "ActionCopy", "ActionMessage",
                           "ActionTweet", "ActionPost", "ActionSave", "ActionDrag"}));
}

// Right after opening, the draft path is still empty. A worker thread fills it in and writes the
// file, and the document stays unedited throughout.
TEST_F(AppDelegateWiringTest, TheDraftIsWrittenOnceThePictureIsShown)
{
    launch();
    delegate().openFiles({picture()}, InputType::FileOpened);
    ASSERT_EQ(m_documents.documents().size(), 1u);
    const auto& document = *m_documents.documents().front();
    EXPECT_TRUE(document.draftPath().isEmpty()) << "the window is drawn before the draft";
    // Written on a worker thread, and unedited all along.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !document.draftPath().isEmpty() && QFileInfo::exists(document.draftPath()); },
        5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return document.isDraftCurrent(); }, 5000));
    EXPECT_FALSE(document.isDocumentEdited());
}

// Mode 1 hides the program from the taskbar. Storing 2 later shows and activates it, which arrives
// asynchronously, hence the wait of up to 2000 ms.
TEST_F(AppDelegateWiringTest, TheStoredAppModeDecidesTheTaskbarAndFollowsLaterChanges)
{
    launch(1);
    ASSERT_NE(m_taskbar, nullptr);
    EXPECT_EQ(m_taskbar->events, QStringList{"hidden"}) << "tray only: out of the taskbar";
    m_defaults->setValue(app::keys::applicationType, Value(qint64(2)));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return m_taskbar->events == QStringList({"hidden", "shown", "activated"});
        },
        2000));

    // After termination the program no longer follows the setting.
    m_defaults->setValue(app::keys::applicationType, Value(qint64(1)));
    // Termination drops the app mode controller and the system shortcuts, so both getters return
    // null afterwards.
    delegate().applicationWillTerminate();
    EXPECT_EQ(delegate().appModeController(), nullptr);
    EXPECT_EQ(delegate().systemShortcuts(), nullptr);
}

// With no tray available, the tray-only mode leaves the taskbar alone and reports that it fell
// back.
TEST_F(AppDelegateWiringTest, WithoutATrayTheTrayOnlyModeStaysInTheTaskbar)
{
    m_tray.available = false;
    launch(1);
    EXPECT_TRUE(m_taskbar->events.isEmpty());
    EXPECT_TRUE(delegate().appModeController()->isFallingBackToTaskbar());
}

// All four shell commands are answered, but feedback and website open nothing until their
// addresses are set.
TEST_F(AppDelegateWiringTest, AnswersTheShellCommandsWithTheConfiguredAddresses)
{
    launch();
    for (const QString& action : {app::actions::openPreferences, app::actions::sendFeedback,
                                  app::actions::openWebsite, app::actions::terminate})
        EXPECT_TRUE(delegate().respondsToAction(action)) << action.toStdString();

    // Not configured: nothing opens.
    delegate().performAction(app::actions::sendFeedback, nullptr);
    delegate().performAction(app::actions::openWebsite, nullptr);
    EXPECT_TRUE(m_links.opened.isEmpty());

    m_defaults->setValue(app::keys::supportAddress, Value(QStringLiteral("help@scrivlet.test")));
    m_defaults->setValue(app::keys::website, Value(QStringLiteral("https://scrivlet.test/")));
    delegate().performAction(app::actions::sendFeedback, nullptr);
    delegate().performAction(app::actions::openWebsite, nullptr);
    // The support address is opened with a mailto: prefix, and the website is opened as stored.
    // Both appear in call order.
    EXPECT_EQ(m_links.opened,
              (QList<QUrl>{QUrl("mailto:help@scrivlet.test"), QUrl("https://scrivlet.test/")}));
}

// The editor's File menu, its Ctrl+Q and the tray's Quit are one Quit: each asks the edited
// document, a Cancel keeps the program running and a Discard ends it.
TEST_F(AppDelegateWiringTest, EveryQuitItemAsksTheDocumentsAndEndsTheProgramOnlyWhenAllAgreed)
{
    launch();
    WaitingAlerts alerts;
    delegate().openFiles({picture()}, InputType::FileOpened);
    ASSERT_EQ(m_documents.documents().size(), 1u);
    const auto document = m_documents.documents().front();
    auto* window = dynamic_cast<EditorDocumentWindow*>(document->windowControllers().front().get());
    ASSERT_NE(window, nullptr);
    // Making the editor window active lets the key click below match its Ctrl+Q shortcut.
    QApplication::setActiveWindow(window->widget());
    // Marks the document edited without drawing anything, so each Quit has something to ask about.
    document->updateChangeCount(DocumentBase::ChangeType::Done);

    QAction* trayQuit = m_tray.last->menu->actions().last();
    ASSERT_EQ(trayQuit->text(), QStringLiteral("Quit Scrivlet"));
    const std::vector<std::pair<const char*, std::function<void()>>> quits{
        {"the File menu", [&] { delegate().mainMenu()->quitMenuItem()->trigger(); }},
        {"Ctrl+Q", [&] { QTest::keyClick(window->widget(), Qt::Key_Q, Qt::ControlModifier); }},
        {"the tray", [&] { trayQuit->trigger(); }},
    };
    // Each of the three routes raises exactly one alert. Answering 1, the Cancel answer in the
    // quit tests, leaves no exit and the document open, so the next route starts a fresh Quit.
    for (const auto& [name, quit] : quits) {
        quit();
        ASSERT_EQ(alerts.up(), 1u) << name;
        alerts.answer(1);
        EXPECT_TRUE(m_exits.empty()) << name;
        EXPECT_FALSE(document->isClosed()) << name;
    }
    // Answering 0, Discard, closes the document and exits with code 0.
    trayQuit->trigger();
    alerts.answer(0);
    EXPECT_EQ(m_exits, std::vector<int>{0});
    EXPECT_TRUE(document->isClosed());
}

TEST_F(AppDelegateWiringTest, TheTrayMenuStartsTheApplicationsCommands)
{
    launch();
    // Index 2 counts separators as well; the assertion below checks that it lands on the clipboard
    // command.
    QAction* clipboard = m_tray.last->menu->actions().at(2);
    ASSERT_EQ(clipboard->text(), QStringLiteral("Image from Clipboard"));
    m_clipboard.offer.kind = ClipboardOffer::Kind::Files;
    m_clipboard.offer.filePaths = {picture()};
    // Menus are validated as they open.
    ResponderChain::shared().revalidate();
    ASSERT_TRUE(clipboard->isEnabled());
    clipboard->trigger();
    EXPECT_EQ(m_events, QStringList{"capture-clipboard"});
    EXPECT_EQ(m_documents.documents().size(), 1u);
}

TEST_F(AppDelegateWiringTest, AfterTerminationTheMainMenuNoLongerFollowsTheShortcuts)
{
    launch();
    MainMenu* menu = delegate().mainMenu();
    ASSERT_NE(menu, nullptr);
    const struct {
        QString key;
        QAction* item;
    } followed[] = {
        {app::keys::crosshairSnapshotShortcut, menu->crosshairSnapshotMenuItem()},
        {app::keys::windowSnapshotShortcut, menu->windowMenuItem()},
        {app::keys::imageFromClipboardShortcut, menu->imageFromClipboardMenuItem()},
        {app::keys::crosshairVideoShortcut, menu->crosshairVideoMenuItem()},
    };
    // Storing an empty shortcut clears the menu item's key while the program runs.
    m_defaults->setValue(app::keys::windowSnapshotShortcut, *StoredShortcut::data(Shortcut()));
    EXPECT_TRUE(menu->windowMenuItem()->shortcut().isEmpty()) << "followed while running";

    // After termination, each followed key gets a new stored shortcut, yet every item keeps the
    // key it had just before.
    delegate().applicationWillTerminate();
    for (const auto& [key, item] : followed) {
        const QKeySequence before = item->shortcut();
        m_defaults->setValue(key, *StoredShortcut::data(Shortcut(17, ModifierFlags::kCommand)));
        EXPECT_EQ(item->shortcut(), before) << key.toStdString();
    }
}

// The menu item refuses a list that contains a non-picture. The system shortcut instead tries
// every file: the picture opens, and the text file fails with one alert.
TEST_F(AppDelegateWiringTest, TheClipboardShortcutOpensEveryCopiedFileUnfiltered)
{
    m_defaults->setValue(app::keys::multipleWindows, Value(true));
    launch();
    const QString notes = m_home.filePath(QStringLiteral("notes.txt"));
    QFile file(notes);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("just words");
    file.close();
    m_clipboard.offer = {ClipboardOffer::Kind::Files, {picture(), notes}, {}};
    ResponderChain::shared().revalidate();
    EXPECT_FALSE(delegate().mainMenu()->imageFromClipboardMenuItem()->isEnabled())
        << "the menu item refuses a list with a file that is not a picture";

    ASSERT_NE(m_shortcuts, nullptr);
    m_shortcuts->press(app::keys::imageFromClipboardShortcut);
    EXPECT_EQ(m_events, QStringList{"capture-clipboard"}) << "one event for the command";
    // The picture opened; the text did not, and an alert on the picture's window says so.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_documents.documents().size() == 1u; }, 5000));
    EXPECT_EQ(m_documents.documents().front()->windowControllers().size(), 1u);
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.shown[0].messageText,
              QStringLiteral("The file “notes.txt” could not be opened."));
}

TEST_F(AppDelegateWiringTest, AFileThatCannotBeOpenedIsNamedOnTheOpenWindowWhichStays)
{
    launch();
    delegate().openFiles({picture()}, InputType::FileOpened);
    ASSERT_EQ(m_documents.documents().size(), 1u);
    const auto open = m_documents.documents().front();
    auto* window = dynamic_cast<EditorDocumentWindow*>(open->windowControllers().front().get());
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window->widget());

    delegate().openFiles({m_home.filePath(QStringLiteral("gone.png"))}, InputType::FileOpened);
    // Gives the failed open time to run before counting. The existing document stays open and
    // visible, and the alert carries both the message and the reason.
    QTest::qWait(20);
    ASSERT_EQ(m_documents.documents().size(), 1u);
    EXPECT_EQ(m_documents.documents().front(), open);
    EXPECT_FALSE(open->isClosed());
    EXPECT_TRUE(window->widget()->isVisible());
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.windows[0], window->widget()) << "the alert sits on the open window";
    EXPECT_EQ(m_alerts.shown[0].messageText,
              QStringLiteral("The file “gone.png” could not be opened."));
    EXPECT_EQ(m_alerts.shown[0].informativeText, QStringLiteral("There is no such file."));
}
