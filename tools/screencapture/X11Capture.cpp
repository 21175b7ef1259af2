// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11Capture.h"

#include "CaptureWriter.h"

#include "platform/base/core/Log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace scrivlet {

X11Capture::~X11Capture() = default;

void X11Capture::start(const CaptureRequest& request)
{
    m_request = request;
    // The window list is only read in window mode. The same list is handed to every overlay.
    const QList<X11WindowList::Window> windows = request.mode == CaptureRequest::Mode::Window
                                                     ? X11WindowList::read(request.withoutShadow)
                                                     : QList<X11WindowList::Window>();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // All pictures first: an overlay shown on one screen must not end up in another's picture.
    for (QScreen* screen : screens) {
        Screen entry;
        // Each picture covers the whole screen. Every screen is grabbed before any overlay is
        // created, so no overlay can appear in a picture.
        entry.frozen = screen->grabWindow(0);
        entry.scale = screen->devicePixelRatio();
        // Screen geometry is in logical pixels, and multiplying by the scale turns it into device
        // pixels. For example, a screen at x = 1920 with scale 2 gets a root origin of 3840.
        const QPointF origin = QPointF(screen->geometry().topLeft()) * entry.scale;
        entry.rootOrigin = QPoint(int(std::lround(origin.x())), int(std::lround(origin.y())));
        m_screens.push_back(std::move(entry));
    }
    QScreen* pointerScreen = QGuiApplication::screenAt(QCursor::pos());
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // Entries of m_screens line up with `screens`, because they were pushed in the same order.
        Screen& entry = m_screens[size_t(i)];
        entry.overlay =
            std::make_unique<CaptureOverlay>(screens[i], entry.frozen, request.mode, windows);
        CaptureOverlay* overlay = entry.overlay.get();
        const size_t index = size_t(i);
        // The lambdas capture the index rather than the entry, and look the entry up in m_screens
        // when a choice arrives.
        connect(overlay, &CaptureOverlay::areaChosen, this,
                [this, index](const QRect& rect) { chosen(m_screens[index], rect, false); });
        connect(overlay, &CaptureOverlay::windowChosen, this,
                [this, index](const QRect& rect) { chosen(m_screens[index], rect, true); });
        connect(overlay, &CaptureOverlay::cancelled, this, [this] { finish(false); });
        overlay->show();
    }
    // With no screens, the loops did nothing, so the capture fails here.
    if (m_screens.empty()) {
        Log::error(QStringLiteral("capture"), QStringLiteral("no screen to capture"));
        finish(false);
        return;
    }
    // The overlay on the pointer's screen takes the keyboard. If the pointer lies on no screen,
    // the first screen is used.
    const auto keyboardScreen = std::find(screens.begin(), screens.end(), pointerScreen);
    const size_t keyboardIndex =
        keyboardScreen == screens.end() ? 0 : size_t(keyboardScreen - screens.begin());
    m_screens[keyboardIndex].overlay->takeKeyboard();
}

void X11Capture::chosen(const Screen& screen, const QRect& rootRect, bool isWindow)
{
    // A window partly off this screen is cut at the screen's edge.
    const QRect local =
        rootRect.translated(-screen.rootOrigin).intersected(QRect(QPoint(), screen.frozen.size()));
    // A rectangle that lies wholly off this screen counts as a failed capture.
    if (local.isEmpty()) {
        finish(false);
        return;
    }
    const QImage crop = screen.frozen.copy(local).toImage();
    QString error;
    // The scale decides both the PNG's dpi and the window corner radius.
    const bool written = CaptureWriter::write(
        crop, isWindow ? CaptureWriter::Kind::Window : CaptureWriter::Kind::Area, screen.scale,
        m_request.path, &error);
    if (!written)
        Log::error(QStringLiteral("capture"),
                   QStringLiteral("could not write %1: %2").arg(m_request.path, error));
    finish(written);
}

void X11Capture::finish(bool written)
{
    if (m_finished)
        return;
    m_finished = true;
    // Hiding every overlay here means a choice or a cancel on any one screen ends the selection on
    // all of them.
    for (Screen& screen : m_screens)
        if (screen.overlay)
            screen.overlay->hide();
    emit finished(written);
}

} // namespace scrivlet
