// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppDelegate.h"

#include "app/record/RecordScreenController.h"
#include "editor/protips/ProTipController.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"

#include "analytics/MixpanelEventt.h"
#include "analytics/SegmentAnalytics.h"
#include "app/AltKeyMonitor.h"
#include "app/AppConstants.h"
#include "app/RenamedAppNotice.h"
#include "app/ShortcutSettings.h"
#include "app/SystemShortcuts.h"
#include "app/UsageEvents.h"
#include "app/menu/MainMenu.h"
#include "app/mode/AppModeController.h"
#include "app/onboarding/OnboardingWindow.h"
#include "app/onboarding/OnboardingWindowController.h"
#include "app/preferences/ActionPreferencesViewController.h"
#include "app/preferences/GeneralPreferencesViewController.h"
#include "app/preferences/PreferencesWindowController.h"
#include "app/preferences/ShortcutsPreferencesViewController.h"
#include "app/sharing/ExportToolbarActions.h"
#include "app/tray/StatusBarController.h"
#include "app/tray/SystemTray.h"
#include "app/tray/TrayIconImage.h"
#include "editor/dialogs/WidgetAlertPresenter.h"
#include "editor/dialogs/WidgetSavePanel.h"
#include "editor/ui/MenuFont.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/export/ExportFolders.h"
#include "model/marks/Graphic.h"
#include "platform/base/core/Log.h"
#include "platform/base/diagnostics/CrashReporter.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/framework/ui/SavePanel.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/desktop/TaskbarPresence.h"
#include "platform/services/desktop/XdgAutostart.h"
#include "platform/services/hotkeys/GlobalShortcutBackend.h"
#include "platform/services/keyboard/KeyboardLayout.h"
#include "sharing/UploadService.h"
#include "sharing/clients/Client.h"
#include "sharing/history/HistoryManager.h"
#include "sharing/ui/ExportActionsController.h"
#include "sharing/ui/ServicePreferencesViewController.h"
#include "sharing/ui/UploadsMenuController.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace scrivlet {

AppDelegate::AppDelegate() : AppDelegate(Environment()) {}

AppDelegate::AppDelegate(Environment environment) : m_environment(std::move(environment))
{
    if (m_environment.captureTool.isEmpty())
        m_environment.captureTool =
            QDir(QCoreApplication::applicationDirPath()).filePath(app::captureToolName);
    if (!m_environment.makeRecorder)
        m_environment.makeRecorder = [](ScreenRecorder::Completion completion) {
            return std::make_unique<RecordScreenController>(std::move(completion));
        };
    if (!m_environment.track)
        m_environment.track = [](const QString& event) {
            SegmentAnalytics::sharedInstance().track(event);
        };
    if (!m_environment.exit)
        m_environment.exit = [](int code) { QCoreApplication::exit(code); };
}

AppDelegate::~AppDelegate()
{
    // The welcome window calls back into the delegate that made it, so it goes first.
    delete m_onboardingWindow.data();
    if (m_toolbarActions && &ToolbarExportActions::shared() == m_toolbarActions.get())
        ToolbarExportActions::setShared(nullptr);
    if (ResponderChain::shared().applicationDelegate() == this)
        ResponderChain::shared().setApplicationDelegate(nullptr);
    if (notifications().delegate() == this)
        notifications().setDelegate(nullptr);
}

UserDefaults& AppDelegate::defaults() const
{
    return m_environment.defaults ? *m_environment.defaults : UserDefaults::standard();
}

DocumentController& AppDelegate::documents() const
{
    return DocumentController::shared();
}

Clipboard& AppDelegate::clipboard() const
{
    return m_environment.clipboard ? *m_environment.clipboard : Clipboard::shared();
}

UserNotificationCenter& AppDelegate::notifications() const
{
    return m_environment.notifications ? *m_environment.notifications
                                       : UserNotificationCenter::shared();
}

void AppDelegate::track(const QString& event)
{
    m_environment.track(event);
}

// ---- Start-up

void AppDelegate::applicationDidFinishLaunching(const QVariantMap& launchUserInfo)
{
    installSeams();
    initEventClient();
    registerCrashOnExceptions();
    startCrashReporter();
    showRenameWindowIfNeeded();
    installNotificationDelegate();
    openLaunchNotificationLink(launchUserInfo);
    registerDefaults();
    registerGraphicDefaults();
    registerClientDefaults();
    registerExportDefaults();
    setupAppMode();
    setupKeyboardShortcuts();
    setupMainMenu();
    setupPreferencesWindowController();
    makeTipManager();
    makeStatusItem();
    makeUploadsMenuController();
    installAltKeyMonitor();
    maybeShowOnboarding();
    reopenDrafts();
    removeStaleExports();
}

// The program's answers to the questions the lower layers ask: how to show an alert or a save
// dialog, and who ends the responder chain. The clipboard is the desktop's unless one was given.
void AppDelegate::installSeams()
{
    static WidgetAlertPresenter alerts;
    static WidgetSavePanel savePanel;
    if (!AlertPresenter::shared())
        AlertPresenter::setShared(&alerts);
    if (!SavePanelPresenter::shared())
        SavePanelPresenter::setShared(&savePanel);
    if (m_environment.clipboard)
        Clipboard::setShared(m_environment.clipboard);
    ResponderChain::shared().setApplicationDelegate(this);
    installEditorWindows();
}

// Documents open in editor windows, each with the application's menu bar once the main menu
// exists.
void AppDelegate::installEditorWindows()
{
    EditorDocumentWindow::install();
    UploadService::install();
    const QPointer<AppDelegate> self(this);
    Document::installWindowFactory([self](Document& document) {
        auto window = std::make_shared<EditorDocumentWindow>(document);
        if (self && self->m_mainMenu && window->widget())
            window->widget()->setApplicationMenuBar(self->m_mainMenu->createMenuBar());
        return window;
    });
}

void AppDelegate::initEventClient()
{
    MixpanelEventt::initMixpanel();
    m_usageEvents = std::make_unique<UsageEvents>();
}

void AppDelegate::registerCrashOnExceptions()
{
    defaults().registerDefaults({{app::keys::crashOnExceptions, Value(true)}});
}

void AppDelegate::startCrashReporter()
{
    CrashReporter::start();
}

void AppDelegate::showRenameWindowIfNeeded()
{
    if (defaults().boolValue(app::keys::shownRenamedAppMessage))
        return;
    auto notice = std::make_unique<RenamedAppNotice>();
    const QScreen* screen = notice->screen() ? notice->screen() : QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    notice->move(RenamedAppNotice::origin(screenSize, notice->size()));
    notice->show();
    notice->raise();
    notice->activateWindow();
    m_renamedAppWindow = std::move(notice);
    defaults().setValue(app::keys::shownRenamedAppMessage, Value(true));
}

void AppDelegate::installNotificationDelegate()
{
    notifications().setDelegate(this);
}

// A launch by a click on a notification opens its link and leaves the clipboard alone.
void AppDelegate::openLaunchNotificationLink(const QVariantMap& launchUserInfo)
{
    // FIXME: the desktop can start the program for a notification clicked after it quit only
    // through D-Bus activation, which the desktop file does not offer yet; until then
    // `launchUserInfo` is always empty.
    const QVariant link = launchUserInfo.value(UserNotification::linkKey);
    if (link.typeId() == QMetaType::QString)
        LinkOpener::openServiceLink(link.toString());
}

void AppDelegate::registerDefaults()
{
    defaults().registerDefaults({
        {app::keys::applicationType, Value(qint64(app::kDefaultApplicationType))},
        {app::keys::launchOnLogin, Value(false)},
        {app::keys::screenshotCounter, Value(qint64(0))},
        {app::keys::closeWindowAfterUpload, Value(false)},
        {app::keys::multipleWindows, Value(false)},
        {app::keys::disableAutoScaling, Value(false)},
    });
    // The five shortcuts: Shift-Ctrl with 5, 6, 7, 8 and 0.
    ShortcutSettings::registerDefaults(defaults());
}

void AppDelegate::registerGraphicDefaults()
{
    Graphic::registerDefaults(defaults());
}

// The upload clients' settings; this also tells the usage events which service is selected.
void AppDelegate::registerClientDefaults()
{
    Client::registerDefaults();
}

void AppDelegate::registerExportDefaults()
{
    Export::registerDefaults();
}

Tray& AppDelegate::tray()
{
    if (m_environment.tray)
        return *m_environment.tray;
    if (!m_ownStatusBar)
        m_ownStatusBar = std::make_unique<SystemTray>();
    return *m_ownStatusBar;
}

void AppDelegate::setupAppMode()
{
    m_taskbarPresence = m_environment.makeTaskbarPresence ? m_environment.makeTaskbarPresence()
                                                          : TaskbarPresence::forDesktop();
    m_appMode = std::make_unique<AppModeController>(defaults(), *m_taskbarPresence, tray());
    m_appMode->setupAppMode();
}

void AppDelegate::setupKeyboardShortcuts()
{
    m_systemShortcuts = std::make_unique<SystemShortcuts>(
        defaults(), ResponderChain::shared(),
        m_environment.makeShortcutBackend ? m_environment.makeShortcutBackend()
                                          : GlobalShortcutBackend::forDesktop());
    m_systemShortcuts->setupKeyboardShortcuts(this);
}

// One set of menus, shared by the menu bar of every editor window (installEditorWindows).
void AppDelegate::setupMainMenu()
{
    m_mainMenu =
        std::make_unique<MainMenu>(defaults(), ResponderChain::shared(), KeyboardLayout::current());
    m_mainMenu->setupMainMenu(ExportActionsController::sharedController().mainMenuShareMenu());
}

// Only the controller is made here: the window and its panes wait for the first Preferences.
void AppDelegate::setupPreferencesWindowController()
{
    m_preferencesWindowController = std::make_unique<PreferencesWindowController>([this] {
        std::unique_ptr<LoginItem> loginItem =
            m_environment.makeLoginItem
                ? m_environment.makeLoginItem()
                : std::make_unique<XdgAutostart>(
                      app::loginHelperIdentifier, QStringLiteral("Scrivlet"),
                      QStringList{QCoreApplication::applicationFilePath()});
        return std::vector<PreferencesPane*>{
            new GeneralPreferencesViewController(defaults(), std::move(loginItem)),
            new ServicePreferencesViewController,
            new ActionPreferencesViewController(ExportActionsController::sharedController()),
            new ShortcutsPreferencesViewController(defaults(), KeyboardLayout::current())};
    });
}

// The pro tips' controller is made here, at start-up; each editor window's menu bar adds its
// Help menu's "Pro Tips" entries to it.
void AppDelegate::makeTipManager()
{
    ProTipController::sharedController();
}

// The tray icon and its menu, and what the editor shows of the share actions.
void AppDelegate::makeStatusItem()
{
    HistoryManager& history = HistoryManager::sharedManager();
    RecentUploadsSource uploads{
        [&history] {
            std::vector<RecentUpload> list;
            for (const HistoryItem& item : history.recentUploads())
                list.push_back({item.filename, item.link});
            return list;
        },
        [&history](std::function<void()> changed) {
            return history.observe(HistoryManager::recentUploadsKey,
                                   [changed = std::move(changed)](const Change&) { changed(); });
        }};
    m_statusBarController = std::make_unique<StatusBarController>(
        defaults(), ResponderChain::shared(), tray(), KeyboardLayout::current(), std::move(uploads),
        TrayIconImage::make(), [](const QUrl& url) { LinkOpener::shared().open(url); });

    ExportActionsController& exportActions = ExportActionsController::sharedController();
    exportActions.setPopUpMenuFont(MenuFont::font());
    m_toolbarActions = std::make_unique<ExportToolbarActions>(exportActions);
    ToolbarExportActions::setShared(m_toolbarActions.get());
}

void AppDelegate::makeUploadsMenuController()
{
    if (m_mainMenu)
        m_uploadsMenuController =
            std::make_unique<UploadsMenuController>(m_mainMenu->uploadsMenu());
}

void AppDelegate::installAltKeyMonitor()
{
    m_dragModeEventMonitor = std::make_unique<AltKeyMonitor>([this](bool held) {
        ResponderChain::shared().sendAction(
            held ? app::actions::altKeyDown : app::actions::altKeyUp, this);
    });
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(m_dragModeEventMonitor.get());
}

void AppDelegate::maybeShowOnboarding()
{
    if (defaults().boolValue(app::keys::userWantsOnboardingHidden))
        return;
    const KeyboardLayout& layout = KeyboardLayout::current();
    const auto shortcut = [&](const QString& key) {
        return ShortcutSettings::keySequence(defaults(), key, layout)
            .toString(QKeySequence::NativeText);
    };
    const QPointer<AppDelegate> self(this);
    // The tiles send their commands here as the menus do, so each also closes the window.
    auto* controller = new OnboardingWindowController(
        defaults(),
        {shortcut(app::keys::crosshairSnapshotShortcut),
         shortcut(app::keys::windowSnapshotShortcut),
         shortcut(app::keys::imageFromClipboardShortcut)},
        [self](const QString& action) {
            if (self)
                self->performAction(action, nullptr);
        },
        [self](QWidget* window) {
            if (self)
                self->windowWillClose(window);
        });
    QWidget* window = controller->window();
    window->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    m_onboardingWindow = window;
    window->show();
    window->raise();
    window->activateWindow();
}

// Documents that were open when the program last ended come back as they were.
void AppDelegate::reopenDrafts()
{
    std::vector<Error> errors;
    const auto reopened =
        documents().reopenDrafts([] { return std::make_shared<Document>(); }, &errors);
    for (const Error& error : errors)
        Log::warning(app::log::category, error.description);
    for (const auto& document : reopened) {
        document->makeWindowControllers();
        document->showWindows();
    }
}

// ---- Lifecycle

// What earlier runs handed out and left behind (ExportFolders says when it goes).
void AppDelegate::removeStaleExports()
{
    ExportFolders::shared().removeStale();
}

void AppDelegate::terminate()
{
    if (m_reviewingDocuments)
        return;
    m_reviewingDocuments = true;
    const QPointer<AppDelegate> self(this);
    documents().reviewUnsavedDocuments([self](bool didReviewAll) {
        if (!self)
            return;
        self->m_reviewingDocuments = false;
        // Not Qt's quit, which asks every window to close and gives up at the first that does
        // not at once: the documents have answered already.
        if (didReviewAll)
            self->m_environment.exit(0);
    });
}

void AppDelegate::terminateWithoutAsking()
{
    m_environment.exit(0);
}

// However the program ends, the documents still open keep their drafts as they are now.
void AppDelegate::applicationWillTerminate()
{
    documents().flushDrafts();
    if (m_dragModeEventMonitor && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(m_dragModeEventMonitor.get());
    m_dragModeEventMonitor.reset();
    defaults().synchronize();
    // The app mode, the system-wide shortcuts and the main menu's capture items stop following
    // their settings.
    m_appMode.reset();
    m_systemShortcuts.reset();
    if (m_mainMenu)
        m_mainMenu->stopFollowingShortcuts();
}

void AppDelegate::applicationOpenFiles(const QStringList& paths)
{
    openFiles(paths, InputType::FileOpened);
}

void AppDelegate::windowWillClose(QWidget* window)
{
    if (window && window == m_onboardingWindow)
        m_onboardingWindow = nullptr;
}

QWidget* AppDelegate::onboardingWindow() const
{
    return m_onboardingWindow;
}

void AppDelegate::closeOnboardingWindow()
{
    if (m_onboardingWindow)
        m_onboardingWindow->close();
}

// ---- Notifications

bool AppDelegate::shouldPresent(const UserNotification& notification)
{
    return notification.userInfo.value(UserNotification::forceShowKey).toBool();
}

// A click on an upload's notification puts its link on the clipboard and opens it.
void AppDelegate::didActivate(const UserNotification& notification)
{
    const QVariant link = notification.userInfo.value(UserNotification::linkKey);
    if (link.typeId() != QMetaType::QString || link.toString().isEmpty())
        return;
    clipboard().writeText(link.toString());
    LinkOpener::openServiceLink(link.toString());
}

} // namespace scrivlet
