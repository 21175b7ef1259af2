// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenController.h"

#include "app/record/RecordScreenGeometry.h"
#include "app/record/RecordScreenWindow.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"
#include "platform/formats/media/MovieModule.h"
#include "platform/services/desktop/X11Compositing.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>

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
    m_session->begin(captureArea(rect, screen), path,
                     RecordScreenGeometry::pixelDensity(rect.size(), scale));
}

void RecordScreenController::cancel()
{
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
