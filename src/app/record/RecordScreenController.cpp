// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenController.h"

#include "app/record/RecordScreenGeometry.h"
#include "app/record/RecordScreenWindow.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"
#include "platform/formats/media/MovieModule.h"
#include "platform/services/desktop/X11Compositing.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

#include <fcntl.h>
#include <unistd.h>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("app.record");
constexpr int kFramesPerSecond = 30;

// The root-window pixels of `rect` (points of `screen`); nothing off X11 or without a screen.
std::optional<ScreenCaptureArea> captureArea(QRectF rect, QScreen* screen)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (!screen || display.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    const double scale = screen->devicePixelRatio();
    const QPoint origin = (QPointF(screen->geometry().topLeft()) * scale).toPoint();
    const QSize pixels = (QSizeF(screen->geometry().size()) * scale).toSize();
    ScreenCaptureArea area;
    area.display = display;
    area.pixels = RecordScreenGeometry::capturePixels(rect, origin, pixels, scale);
    area.framesPerSecond = kFramesPerSecond;
    return area;
}

// The desktop's answer of the last screen cast this run: offered again, it may share the same
// monitor without asking.
QString& lastRestoreToken()
{
    static QString token;
    return token;
}

// A descriptor of our own for the PipeWire connection, closed with the last copy of the area.
std::shared_ptr<const int> ownedCopy(const QDBusUnixFileDescriptor& descriptor)
{
    const int fd =
        descriptor.isValid() ? fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 3) : -1;
    return {new int(fd), [](const int* owned) {
                if (*owned >= 0)
                    ::close(*owned);
                delete owned;
            }};
}

} // namespace

RecordScreenController::RecordScreenController(Completion completion)
    : RecordScreenController(std::move(completion), Settings())
{
}

RecordScreenController::RecordScreenController(Completion completion, Settings settings)
    : m_completion(std::move(completion)), m_settings(std::move(settings))
{
    if (!m_settings.open)
        m_settings.open = [](const ScreenCaptureArea& area) {
            return MovieModule::openScreenCapture(area);
        };
    if (!m_settings.newMoviePath)
        m_settings.newMoviePath = [] { return Document::fileURLForNewVideo(); };
    if (!m_settings.castsScreen)
        m_settings.castsScreen = QGuiApplication::platformName() != QLatin1String("xcb");
    QPointer<RecordScreenController> self(this);
    // The session lives on its queue: what it tells comes back to the main thread, to a
    // controller that may be gone by then.
    const auto onMain = [self](std::function<void(RecordScreenController&)> call) {
        QMetaObject::invokeMethod(
            qApp,
            [self, call = std::move(call)] {
                if (self)
                    call(*self);
            },
            Qt::QueuedConnection);
    };
    RecordingSession::Settings session;
    session.open = m_settings.open;
    session.maximumDuration = m_settings.maximumDuration;
    session.frameTimed = m_settings.frameTimed;
    session.closeWindows = [onMain] {
        onMain([](RecordScreenController& c) { c.closeWindows(); });
    };
    session.ended = [onMain](std::optional<QString> moviePath) {
        onMain([moviePath](RecordScreenController& c) { c.callCompletion(moviePath); });
    };
    m_session = RecordingSession::make(std::move(session));
}

RecordScreenController::~RecordScreenController()
{
    closeWindows();
    // Whatever still runs ends, and a movie nobody will receive is deleted.
    m_session->cancel();
    Log::debug(kCategory, QStringLiteral("dealloc RecordScreenController"));
}

void RecordScreenController::showWindows(QObject*)
{
    if (*m_settings.castsScreen && !m_portal)
        startScreenCast();
    const bool seeThrough = X11Compositing::isActive();
    for (QScreen* screen : QGuiApplication::screens()) {
        // Taken before any window covers the screen.
        QImage frozen = seeThrough ? QImage() : screen->grabWindow(0).toImage();
        auto* window = new RecordScreenWindow(screen, this, std::move(frozen));
        window->setWindowOpacity(0.0);
        window->show();
        auto* fade = new QPropertyAnimation(window, "windowOpacity", window);
        fade->setDuration(300);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        window->raise();
        window->activateWindow();
        m_windows.push_back(window);
    }
}

bool RecordScreenController::isVisible() const
{
    return !m_windows.empty();
}

bool RecordScreenController::isRecording() const
{
    return m_session->isRecording();
}

void RecordScreenController::stopRecording()
{
    // Stopped before the desktop answered: nothing was recorded, and nothing will be.
    if (dropWaitingRecording()) {
        closeWindows();
        callCompletion(std::nullopt);
        return;
    }
    m_session->stop();
}

void RecordScreenController::beginRecordingSelectedScreenAreaRect(QRectF rect, QScreen* screen)
{
    const std::optional<QString> path = m_settings.newMoviePath();
    if (!path) {
        Log::warning(kCategory, QStringLiteral("No folder for the recording could be made."));
        closeWindows();
        callCompletion(std::nullopt);
        return;
    }
    beginRecording(rect, screen, *path);
}

void RecordScreenController::beginRecording(QRectF rect, QScreen* screen, const QString& path)
{
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    const PixelDensity density = RecordScreenGeometry::pixelDensity(rect.size(), scale);
    if (!*m_settings.castsScreen) {
        m_session->begin(captureArea(rect, screen), path, density);
        return;
    }
    if (!m_portal)
        startScreenCast();
    if (!m_cast) {
        // The user is still choosing in the desktop's dialogue.
        QPointer<QScreen> onScreen(screen);
        m_waitingPath = path;
        m_waitingBegin = [this, rect, onScreen, path, density] {
            m_session->begin(screenCastArea(rect, onScreen), path, density);
        };
        return;
    }
    m_session->begin(screenCastArea(rect, screen), path, density);
}

void RecordScreenController::startScreenCast()
{
    m_portal = std::make_unique<ScreenCastPortal>();
    QPointer<RecordScreenController> self(this);
    m_portal->start(lastRestoreToken(), [self](ScreenCastPortal::Result result) {
        if (!self)
            return;
        if (!result.restoreToken.isEmpty())
            lastRestoreToken() = result.restoreToken;
        self->m_cast = std::move(result);
        if (const auto begin = std::move(self->m_waitingBegin)) {
            self->m_waitingBegin = nullptr;
            self->m_waitingPath.reset();
            begin();
        }
    });
}

std::optional<ScreenCaptureArea> RecordScreenController::screenCastArea(QRectF rect,
                                                                        QScreen* screen) const
{
    if (!screen || !m_cast || m_cast->streams.empty())
        return std::nullopt;
    // The portal's places and the screens' are both the desktop's logical pixels.
    const QRectF selection = rect.translated(screen->geometry().topLeft());
    const ScreenCastPortal::Stream* shared = nullptr;
    for (const ScreenCastPortal::Stream& stream : m_cast->streams)
        if (QRectF(stream.area).contains(selection.center()))
            shared = &stream;
    // A desktop that does not say where its one shared monitor lies shares the whole screen.
    ScreenCastPortal::Stream whole;
    if (!shared && m_cast->streams.size() == 1 && m_cast->streams.front().area.isEmpty()) {
        whole = {m_cast->streams.front().nodeId, screen->geometry()};
        shared = &whole;
    }
    // The user may pick another monitor than the selection's in the desktop's dialogue.
    if (!shared)
        return std::nullopt;
    ScreenCaptureArea area;
    area.framesPerSecond = kFramesPerSecond;
    ScreenCastSource cast;
    cast.remote = ownedCopy(m_cast->pipeWire);
    cast.nodeId = shared->nodeId;
    cast.monitor = shared->area;
    cast.selection = selection;
    area.screenCast = cast;
    return area;
}

bool RecordScreenController::dropWaitingRecording()
{
    if (!m_waitingBegin)
        return false;
    m_waitingBegin = nullptr;
    // The movie's folder was made for it alone, and nothing is in it.
    if (m_waitingPath)
        QDir().rmdir(QFileInfo(*m_waitingPath).absolutePath());
    m_waitingPath.reset();
    return true;
}

void RecordScreenController::cancel()
{
    dropWaitingRecording();
    closeWindows();
    m_session->cancel();
    callCompletion(std::nullopt);
}

void RecordScreenController::closeWindows()
{
    for (RecordScreenWindow* window : m_windows) {
        window->close();
        // A window may be closing itself from its own key press.
        window->deleteLater();
    }
    m_windows.clear();
}

void RecordScreenController::callCompletion(std::optional<QString> moviePath)
{
    if (!m_completion)
        return;
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    completion(std::move(moviePath));
}

} // namespace scrivlet
