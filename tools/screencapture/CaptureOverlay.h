// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CaptureRequest.h"
#include "X11WindowList.h"

#include <QPixmap>
#include <QWidget>

namespace scrivlet {

// A borderless window over one screen that shows that screen as it was when the capture began,
// dimmed, and lets the user pick what to capture: drag an area, or in window mode point at a
// window (it lights up) and click. Escape or a right click cancels.
//
// Positions it reports are in the root window's pixels (the frozen picture's pixels shifted by
// the screen's origin), whatever the screen's scale.
class CaptureOverlay final : public QWidget {
    Q_OBJECT
public:
    CaptureOverlay(QScreen* screen, QPixmap frozen, CaptureRequest::Mode mode,
                   QList<X11WindowList::Window> windows);

    // Takes the keyboard once the window is on screen, so Escape reaches it though no window
    // manager gives it focus.
    void takeKeyboard();

signals:
    void areaChosen(const QRect& rect);
    void windowChosen(const QRect& frame);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Gesture { Pointing, Dragging };

    QPoint toRoot(const QPointF& widgetPosition) const;
    QRectF toWidget(const QRect& rootRect) const;
    QRect highlighted() const;
    void retryKeyboardGrab(int attemptsLeft);

    QPixmap m_frozen;
    CaptureRequest::Mode m_mode;
    QList<X11WindowList::Window> m_windows;
    QPoint m_rootOrigin;
    double m_scale = 1;
    Gesture m_gesture = Gesture::Pointing;
    QPoint m_dragStart;
    QPoint m_pointer;
};

} // namespace scrivlet
