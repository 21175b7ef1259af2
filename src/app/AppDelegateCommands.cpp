// SPDX-License-Identifier: GPL-3.0-or-later
// The application's commands: captures, the clipboard, recordings, the open dialog, Bring to
// Front, and the single-window rule they share.
#include "app/AppConstants.h"
#include "app/AppDelegate.h"
#include "app/ShellCommands.h"
#include "app/preferences/PreferencesWindowController.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/base/files/AtomicFile.h"
#include "platform/base/files/ImageFileType.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/document/DocumentWindow.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/clipboard/Clipboard.h"
#include "platform/services/desktop/LinkOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace scrivlet {

namespace {

// Removes the private folder made for a capture that never came, so cancelled captures leave
// nothing behind.
void removeEmptyCaptureFolder(const QString& path)
{
    QDir().rmdir(QFileInfo(path).absolutePath());
}

// Runs its work once, on the turn after `window` was first exposed (drawn), or after a second
// when the window never shows, and then goes.
class AfterFirstExposure final : public QObject {
public:
    AfterFirstExposure(QWindow* window, std::function<void()> work)
        : QObject(window), m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kLongestWaitMs, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window draws itself while it handles the exposure; the work follows it.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { finish(); });
        return false;
    }

private:
    static constexpr int kLongestWaitMs = 1000;

    void finish()
    {
        if (!m_work)
            return;
        const auto work = std::move(m_work);
        m_work = nullptr;
        deleteLater();
        work();
    }

    std::function<void()> m_work;
};

QWindow* shownWindow(const DocumentBase& document)
{
    for (const auto& controller : document.windowControllers()) {
        auto* widget = qobject_cast<QWidget*>(controller->windowObject());
        if (widget && widget->isVisible() && widget->windowHandle())
            return widget->windowHandle();
    }
    return nullptr;
}

QStringList imageNameFilters()
{
    QStringList filters;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        filters.append(QString::fromLatin1(type));
    return filters;
}

} // namespace

bool AppDelegate::respondsToAction(const QString& action) const
{
    static const QStringList answered{
        app::actions::crosshairSnapshot,  app::actions::windowSnapshot,
        app::actions::imageFromClipboard, app::actions::recordScreen,
        app::actions::openDocument,       app::actions::bringToFront,
        app::actions::openPreferences,    app::actions::sendFeedback,
        app::actions::openWebsite,        app::actions::terminate};
    return answered.contains(action);
}

void AppDelegate::performAction(const QString& action, QObject* sender)
{
    // The usage event follows the command, also when it was deferred or later cancelled; the
    // deferred repetition sends none of its own.
    if (action == app::actions::crosshairSnapshot) {
        snapshotType(SnapshotType::Area);
        track(QStringLiteral("capture-crosshair"));
    } else if (action == app::actions::windowSnapshot) {
        snapshotType(SnapshotType::Window);
        track(QStringLiteral("capture-window"));
    } else if (action == app::actions::imageFromClipboard) {
        imageFromClipboard();
    } else if (action == app::actions::recordScreen) {
        recordScreenAction(sender);
    } else if (action == app::actions::openDocument) {
        openDocument();
    } else if (action == app::actions::bringToFront) {
        bringToFront();
    } else if (action == app::actions::openPreferences) {
        openPreferences();
    } else if (action == app::actions::sendFeedback) {
        sendFeedback();
    } else if (action == app::actions::openWebsite) {
        openWebsite();
    } else if (action == app::actions::terminate) {
        // The application's end runs applicationWillTerminate (main() connects it).
        terminate();
    }
}

bool AppDelegate::validateAction(const QString& action, QObject*) const
{
    if (action == app::actions::bringToFront)
        return !documents().documents().empty();
    if (action == app::actions::imageFromClipboard)
        return clipboardHasOpenableContent();
    return true;
}

// Picture data always counts; copied files only when every one of them is a picture. Asked at
// every focus change, so it looks at what is offered and fetches no picture.
bool AppDelegate::clipboardHasOpenableContent() const
{
    const ClipboardOffer offer = clipboard().peekOffer();
    switch (offer.kind) {
    case ClipboardOffer::Kind::Picture:
        return true;
    case ClipboardOffer::Kind::Files:
        return std::all_of(offer.filePaths.begin(), offer.filePaths.end(), isImageFile);
    case ClipboardOffer::Kind::Nothing:
        break;
    }
    return false;
}

bool AppDelegate::multipleWindows() const
{
    return defaults().boolValue(app::keys::multipleWindows);
}

bool AppDelegate::willCloseWindowsIfNeededThenInvoke(std::function<void()> invocation)
{
    if (multipleWindows() || documents().documents().empty())
        return false;
    QPointer<AppDelegate> self(this);
    documents().closeAllDocuments([self, invocation = std::move(invocation)](bool allClosed) {
        // A document the user kept open drops the command.
        if (self && allClosed)
            invocation();
    });
    return true;
}

void AppDelegate::snapshotType(SnapshotType type)
{
    closeOnboardingWindow();
    if (willCloseWindowsIfNeededThenInvoke([this, type] { snapshotType(type); }))
        return;
    Error error;
    const auto path = Document::fileURLForNewScreenshot(&error);
    if (!path) {
        Log::error(app::log::category,
                   QStringLiteral("No place for a new capture: %1").arg(error.description));
        return;
    }
    QStringList arguments;
    if (type == SnapshotType::Window)
        arguments << QStringLiteral("-W");
    arguments << QStringLiteral("-o") << QStringLiteral("-i") << *path;
    // The tool runs while the program goes on; its file, not its exit status, says whether the
    // user took a picture.
    auto* tool = new QProcess(this);
    tool->setProcessChannelMode(QProcess::ForwardedChannels);
    const QString captured = *path;
    connect(tool, &QProcess::finished, this, [this, tool, captured] {
        tool->deleteLater();
        if (QFileInfo::exists(captured))
            createDocumentAndOpenFile(captured, InputType::UnclassifiedSnapshot);
        else
            removeEmptyCaptureFolder(captured);
    });
    connect(tool, &QProcess::errorOccurred, this, [tool, captured](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        Log::error(app::log::category, QStringLiteral("Cannot start the screen-capture tool %1: %2")
                                           .arg(tool->program(), tool->errorString()));
        tool->deleteLater();
        removeEmptyCaptureFolder(captured);
    });
    tool->start(m_environment.captureTool, arguments);
}

void AppDelegate::imageFromClipboard()
{
    const ClipboardOffer offer = clipboard().readOffer();
    QStringList paths;
    if (offer.kind == ClipboardOffer::Kind::Picture) {
        if (offer.pngData.isEmpty()) {
            Log::error(app::log::category, app::log::dropWithoutData);
            return;
        }
        Error error;
        const auto path = Document::fileURLForNewScreenshot(&error);
        QString reason = error.description;
        if (!path || !writeFileAtomically(*path, offer.pngData, &reason)) {
            Log::error(app::log::category,
                       QStringLiteral("Cannot keep the clipboard's picture: %1").arg(reason));
            return;
        }
        paths = {*path};
    } else if (offer.kind == ClipboardOffer::Kind::Files) {
        paths = offer.filePaths;
    }
    if (paths.isEmpty())
        return;
    closeOnboardingWindow();
    openFiles(paths, InputType::Clipboard);
    track(QStringLiteral("capture-clipboard"));
}

void AppDelegate::recordScreenAction(QObject* sender)
{
    ScreenRecorder* recorder = m_recordScreenController.get();
    if (!recorder || !recorder->isVisible()) {
        recordScreen();
    } else if (recorder->isRecording()) {
        recorder->stopRecording();
    } else {
        NotificationCenter::defaultCenter().post(app::shouldBeginVideoRecordingNotification,
                                                 sender);
    }
}

void AppDelegate::recordScreen()
{
    closeOnboardingWindow();
    // Whether a recording can start is known before any window is asked to close: one that
    // cannot start closes nothing.
    std::unique_ptr<ScreenRecorder> recorder = makeRecorder();
    if (!recorder) {
        Log::warning(app::log::category, app::messages::recordingUnavailable);
        tellUser(app::messages::recordingUnavailable, app::messages::recordingUnavailableDetail);
        return;
    }
    // Held by a copyable invocation, which the close of every window may run later.
    auto pending = std::make_shared<std::unique_ptr<ScreenRecorder>>(std::move(recorder));
    auto start = [this, pending] { startRecording(std::move(*pending)); };
    if (!willCloseWindowsIfNeededThenInvoke(start))
        start();
}

std::unique_ptr<ScreenRecorder> AppDelegate::makeRecorder()
{
    // Empty only where a test takes recording away.
    if (!m_environment.makeRecorder)
        return nullptr;
    QPointer<AppDelegate> self(this);
    return m_environment.makeRecorder([self](std::optional<QString> moviePath) {
        if (!self)
            return;
        if (moviePath)
            self->createDocumentAndOpenFile(*moviePath, InputType::ScreenRecording);
        // Released on the next turn: the recorder may still be on its way out of this call.
        QMetaObject::invokeMethod(
            self,
            [self] {
                if (self)
                    self->m_recordScreenController.reset();
            },
            Qt::QueuedConnection);
    });
}

void AppDelegate::startRecording(std::unique_ptr<ScreenRecorder> recorder)
{
    if (!recorder)
        return;
    m_recordScreenController = std::move(recorder);
    m_recordScreenController->showWindows(this);
}

QFileDialog* AppDelegate::openPanel() const
{
    return m_openPanel;
}

void AppDelegate::openDocument()
{
    if (m_openPanel && m_openPanel->isVisible())
        return;
    delete m_openPanel;
    auto* panel = new QFileDialog;
    panel->setAttribute(Qt::WA_DeleteOnClose, false);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setFileMode(multipleWindows() ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel->setMimeTypeFilters(imageNameFilters());
    connect(panel, &QFileDialog::filesSelected, this,
            [this](const QStringList& paths) { openFiles(paths, InputType::FileOpened); });
    m_openPanel = panel;
    panel->open();
}

namespace {

// The shell commands with the support address and web page the installation is set up with,
// opened by the program's one link opener.
ShellCommands shellCommands(const UserDefaults& defaults)
{
    return ShellCommands(defaults.stringValue(app::keys::supportAddress).value_or(QString()),
                         QUrl(defaults.stringValue(app::keys::website).value_or(QString())),
                         [](const QUrl& url) { LinkOpener::shared().open(url); });
}

} // namespace

void AppDelegate::openPreferences()
{
    shellCommands(defaults())
        .openPreferences(m_preferencesWindowController ? m_preferencesWindowController->window()
                                                       : nullptr);
}

void AppDelegate::sendFeedback()
{
    shellCommands(defaults()).sendFeedback();
}

void AppDelegate::openWebsite()
{
    shellCommands(defaults()).openWebsite();
}

void AppDelegate::bringToFront()
{
    for (const auto& document : documents().documents())
        for (const auto& window : document->windowControllers())
            window->bringToFront();
}

void AppDelegate::openFiles(const QStringList& paths, InputType type)
{
    if (paths.isEmpty())
        return;
    if (multipleWindows()) {
        for (const QString& path : paths)
            createDocumentAndOpenFile(path, type);
        return;
    }
    // One window at a time: only the first file counts, and it takes the open document's place
    // only once it has been read.
    Error error;
    const std::shared_ptr<Document> document = readDocument(paths.first(), type, &error);
    if (!document) {
        tellUser(error.description, error.failureReason);
        return;
    }
    auto show = [this, document] { showNewDocument(document); };
    if (!willCloseWindowsIfNeededThenInvoke(show))
        show();
}

void AppDelegate::createDocumentAndOpenFile(const QString& path, InputType type)
{
    Error error;
    if (const std::shared_ptr<Document> document = readDocument(path, type, &error))
        showNewDocument(document);
    else
        tellUser(error.description, error.failureReason);
}

std::shared_ptr<Document> AppDelegate::readDocument(const QString& path, InputType type,
                                                    Error* error) const
{
    const QString file = QFileInfo(path).absoluteFilePath();
    auto document = std::make_shared<Document>();
    // A recording without its first frame still plays; a picture without pixels shows nothing.
    if (type == InputType::ScreenRecording) {
        document->readVideoFromURL(file, type, error);
        return document->video() ? document : nullptr;
    }
    return document->readImageFromURL(file, type, error) ? document : nullptr;
}

void AppDelegate::showNewDocument(const std::shared_ptr<Document>& document)
{
    documents().addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
    // The draft keeps the document across a restart. It is written on a worker thread once the
    // picture is shown, so neither the first paint nor the first input waits for the file.
    const std::weak_ptr<Document> weak = document;
    const auto autosave = [weak] {
        if (const auto open = weak.lock(); open && !open->isClosed())
            open->writeDraftSoon();
    };
    if (QWindow* window = shownWindow(*document))
        new AfterFirstExposure(window, autosave);
    else
        autosave();
}

void AppDelegate::tellUser(const QString& message, const QString& detail)
{
    // On the window the user works in, else on any document's window.
    QWidget* window = nullptr;
    for (const auto& document : documents().documents()) {
        for (const auto& controller : document->windowControllers()) {
            auto* widget = qobject_cast<QWidget*>(controller->windowObject());
            if (!widget || !widget->isVisible())
                continue;
            if (!window || widget->isActiveWindow())
                window = widget;
        }
    }
    AlertPresenter* alerts = AlertPresenter::shared();
    if (window && alerts) {
        alerts->present(window, Alert{message, detail, AlertStyle::Warning, {}}, [](int) {});
        return;
    }
    // With no window to attach to, the desktop tells it, also while the program is active.
    notifications().deliver(
        UserNotification{message, detail, {{UserNotification::forceShowKey, true}}});
}

} // namespace scrivlet
