// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ScreenRecorder.h"
#include "model/DocumentTypes.h"
#include "platform/framework/responder/Responder.h"
#include "platform/services/notifications/UserNotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

namespace scrivlet {

class AltKeyMonitor;
class AppModeController;
class UsageEvents;
class Clipboard;
class Document;
class DocumentController;
class ExportToolbarActions;
class GlobalShortcutBackend;
class LoginItem;
class MainMenu;
class Tray;
class PreferencesWindowController;
class StatusBarController;
class SystemShortcuts;
class TaskbarPresence;
class UploadsMenuController;
class UserDefaults;
struct Error;

// The application itself: it starts the program in a fixed order, answers the capture and
// opening commands that reach the end of the responder chain, answers clicks on its
// notifications and tidies up when the program ends. main() makes exactly one.
//
// Every way a picture or a movie enters the program ends here: the area and window snapshots
// (through the screen-capture tool), the clipboard, a recording, the open dialog and files
// handed over at launch or by a later launch. Unless the user allows several windows, a new
// document first closes the open ones, and the command goes on only if all of them closed.
//
// Main thread only.
class AppDelegate : public QObject, public Responder, public UserNotificationDelegate {
    Q_OBJECT
public:
    // Snapshot types of snapshotType().
    enum class SnapshotType { Area = 1, Window = 2 };

    // What the application works with; the program's own unless a test gives others.
    struct Environment {
        UserDefaults* defaults = nullptr;
        Clipboard* clipboard = nullptr;
        // The screen-capture tool; by default the one next to the executable.
        QString captureTool;
        // Sends a usage event without properties.
        std::function<void(const QString& event)> track;
        // Makes the recorder of a new screen recording.
        std::function<std::unique_ptr<ScreenRecorder>(ScreenRecorder::Completion)> makeRecorder;
        // The desktop's status area; by default the tray.
        Tray* tray = nullptr;
        // Whether the program shows in the taskbar; by default the desktop's.
        std::function<std::unique_ptr<TaskbarPresence>()> makeTaskbarPresence;
        // The system-wide shortcuts; by default the desktop's (none where it offers none).
        std::function<std::unique_ptr<GlobalShortcutBackend>()> makeShortcutBackend;
        // Ends the event loop with an exit code; by default the application's.
        std::function<void(int code)> exit;
        // The desktop's notifications; by default the program's one centre.
        UserNotificationCenter* notifications = nullptr;
        // Where starting at login is recorded; by default the desktop's autostart entry.
        std::function<std::unique_ptr<LoginItem>()> makeLoginItem;
    };

    AppDelegate();
    explicit AppDelegate(Environment environment);
    ~AppDelegate() override;

    // ---- Lifecycle
    // The start-up sequence; `launchUserInfo` is the notification the program was launched by
    // a click on, if any.
    void applicationDidFinishLaunching(const QVariantMap& launchUserInfo = {});
    void applicationWillTerminate();
    // Quit, from any menu or shortcut: every open document is asked in turn (an edited one with
    // its close alert). When all agree the discarded ones close and the program ends; when one
    // says Cancel nothing changes. A Quit while the documents are being asked is the same Quit.
    void terminate();
    // The system ends the program (a signal at logout or shutdown): nothing is asked, and every
    // document keeps its draft.
    void terminateWithoutAsking();
    // Files handed over by the desktop or a later launch: opened as files.
    void applicationOpenFiles(const QStringList& paths);
    // The program never makes an empty document, at launch or when activated again.
    static bool applicationShouldOpenUntitledFile() { return false; }

    // ---- Commands (Responder)
    bool respondsToAction(const QString& action) const override;
    void performAction(const QString& action, QObject* sender) override;
    bool validateAction(const QString& action, QObject* sender) const override;

    void snapshotType(SnapshotType type);
    void imageFromClipboard();
    void recordScreenAction(QObject* sender);
    void recordScreen();
    void openDocument();
    void bringToFront();
    // Starts closing every document and answers true when the single-window rule asks for it;
    // `invocation` then runs only if all of them closed. False: go on at once.
    bool willCloseWindowsIfNeededThenInvoke(std::function<void()> invocation);
    // Reads the file first: one that cannot be read opens nothing, closes nothing and is named
    // to the user with the reason. Only a document that is ready takes the open one's place.
    void openFiles(const QStringList& paths, InputType type);
    void createDocumentAndOpenFile(const QString& path, InputType type);

    // ---- Notifications (UserNotificationDelegate)
    bool shouldPresent(const UserNotification& notification) override;
    void didActivate(const UserNotification& notification) override;

    // ---- Windows
    // Called when a window closes; only the welcome window's controller is released.
    void windowWillClose(QWidget* window);
    QWidget* renamedAppWindow() const { return m_renamedAppWindow.get(); }
    QFileDialog* openPanel() const;
    ScreenRecorder* recordScreenController() const { return m_recordScreenController.get(); }
    AltKeyMonitor* dragModeEventMonitor() const { return m_dragModeEventMonitor.get(); }
    // The parts made at start-up; null before it.
    MainMenu* mainMenu() const { return m_mainMenu.get(); }
    StatusBarController* statusBarController() const { return m_statusBarController.get(); }
    UploadsMenuController* uploadsMenuController() const { return m_uploadsMenuController.get(); }
    AppModeController* appModeController() const { return m_appMode.get(); }
    SystemShortcuts* systemShortcuts() const { return m_systemShortcuts.get(); }
    PreferencesWindowController* preferencesWindowController() const
    {
        return m_preferencesWindowController.get();
    }
    // The welcome window while it is open.
    QWidget* onboardingWindow() const;

protected:
    // The start-up steps, in their order. Each is its own function so that the parts of the
    // program that arrive later fill their step, and so the order can be checked.
    virtual void installSeams();
    virtual void initEventClient();
    virtual void registerCrashOnExceptions();
    virtual void startCrashReporter();
    virtual void showRenameWindowIfNeeded();
    virtual void installNotificationDelegate();
    virtual void openLaunchNotificationLink(const QVariantMap& launchUserInfo);
    virtual void registerDefaults();
    virtual void registerGraphicDefaults();
    virtual void registerClientDefaults();
    virtual void registerExportDefaults();
    virtual void setupAppMode();
    virtual void setupKeyboardShortcuts();
    virtual void setupMainMenu();
    virtual void setupPreferencesWindowController();
    virtual void makeTipManager();
    virtual void makeStatusItem();
    virtual void makeUploadsMenuController();
    virtual void installAltKeyMonitor();
    virtual void maybeShowOnboarding();
    virtual void reopenDrafts();
    virtual void removeStaleExports();

private:
    UserDefaults& defaults() const;
    DocumentController& documents() const;
    Clipboard& clipboard() const;
    bool multipleWindows() const;
    void track(const QString& event);
    void closeOnboardingWindow();
    bool clipboardHasOpenableContent() const;
    UserNotificationCenter& notifications() const;
    // A new document read from `path`, or nullptr with the reason in *error.
    std::shared_ptr<Document> readDocument(const QString& path, InputType type, Error* error) const;
    void showNewDocument(const std::shared_ptr<Document>& document);
    // Tells the user something went wrong: an alert on a document's window, or a desktop
    // notification while none is open.
    void tellUser(const QString& message, const QString& detail);
    // The recorder of a new recording; nullptr when this program cannot record.
    std::unique_ptr<ScreenRecorder> makeRecorder();
    void startRecording(std::unique_ptr<ScreenRecorder> recorder);
    Tray& tray();
    void installEditorWindows();
    void openPreferences();
    void sendFeedback();
    void openWebsite();

    Environment m_environment;
    std::unique_ptr<QWidget> m_renamedAppWindow;
    QPointer<QFileDialog> m_openPanel;
    std::unique_ptr<AltKeyMonitor> m_dragModeEventMonitor;
    std::unique_ptr<ScreenRecorder> m_recordScreenController;
    // The welcome window while it is open.
    QPointer<QWidget> m_onboardingWindow;
    std::unique_ptr<Tray> m_ownStatusBar;
    std::unique_ptr<TaskbarPresence> m_taskbarPresence;
    // The app mode and the system-wide shortcuts follow their settings until termination.
    std::unique_ptr<AppModeController> m_appMode;
    std::unique_ptr<SystemShortcuts> m_systemShortcuts;
    std::unique_ptr<MainMenu> m_mainMenu;
    // Makes its window and panes when Preferences is first opened.
    std::unique_ptr<PreferencesWindowController> m_preferencesWindowController;
    std::unique_ptr<StatusBarController> m_statusBarController;
    std::unique_ptr<UploadsMenuController> m_uploadsMenuController;
    std::unique_ptr<ExportToolbarActions> m_toolbarActions;
    // Sends the usage events of what the documents announce, once the event client started.
    std::unique_ptr<UsageEvents> m_usageEvents;
    // A Quit is asking the documents.
    bool m_reviewingDocuments = false;
};

} // namespace scrivlet
