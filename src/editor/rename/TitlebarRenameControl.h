// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/content/OpacityLayer.h"
#include "editor/popover/Popover.h"
#include "editor/rename/RenameViewController.h"
#include "platform/base/concurrency/Clock.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;

namespace scrivlet {

class Document;
class WindowController;

// The rename control over an editor window's title: it lies on the title's text (widened by 10
// points to the right for a small arrow at its end) and follows it as the text changes.
//
// The arrow rests at opacity 0.35 and brightens to 1 when the pointer has been over the title for
// 0.18 s, fading in 0.06 s; it dims again 0.18 s after the pointer left, unless the popover is
// open, which keeps it bright until it closes with the pointer away. Only the latest pending
// change counts: leaving before the brightening is due cancels it.
//
// A click on the title opens the rename popover (RenameViewController) below it, and a second
// click closes it. Pressing on the title and moving past the platform's drag distance moves the
// window instead, as a title bar does; a smaller wobble still counts as a click. A drag on the
// rest of the title row moves the window too.
//
// Without a title label there is no control to click, and showPopover does nothing.
class TitlebarRenameControl final : public QWidget {
    Q_OBJECT
public:
    static constexpr double targetOpacity = 0.35;
    static constexpr Clock::Duration fadeDelay{180};
    static constexpr Clock::Duration fadeDuration{60};

    // Placed over `titleLabel` (may be null) of the window of `controller`.
    TitlebarRenameControl(QLabel* titleLabel, WindowController* controller);
    ~TitlebarRenameControl() override;

    Popover* popover() const { return m_popover.data(); }
    RenameViewController* renameViewController() const { return m_renameViewController.data(); }
    QWidget* arrowView() const { return m_arrowView; }
    const OpacityLayer& arrowLayer() const { return *m_arrowLayer; }
    WindowController* windowController() const { return m_windowController.data(); }
    Document* document() const;

    bool isPopoverShown() const;
    // Closes the popover if it is shown, otherwise shows it for the document.
    void showPopover();
    void closePopover();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void followTitle();
    void scheduleArrow(bool bright);
    void showArrow(bool bright);
    void popoverWillClose();
    // Gives the shown popover's field the keyboard, its text selected.
    void focusField();
    // Whether a press at `pressedAt` has turned into a drag at `now`; starts moving the window
    // when it has.
    bool dragWindow(QPointF pressedAt, QPointF now);

    QPointer<QLabel> m_titleTextField;
    QPointer<WindowController> m_windowController;
    QPointer<Popover> m_popover;
    QPointer<RenameViewController> m_renameViewController;
    QWidget* m_arrowView = nullptr;
    std::unique_ptr<OpacityLayer> m_arrowLayer;
    ClockTimer m_fadeTimer;
    bool m_sendAction = false;
    bool m_mouseIsOverView = false;
    QPointF m_pressedAt;
    // A press on the title row outside the control, which may become a window move.
    std::optional<QPointF> m_rowPressedAt;
};

} // namespace scrivlet
