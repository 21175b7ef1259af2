// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QMenuBar;
class QWidget;

namespace scrivlet {

class ProTipView;
class ProTipWindow;
class UserDefaults;

// Once-only hints about keyboard shortcuts, shown over the whole screen the first time the user
// does something the slow way: drags without Alt, copies or uploads with the mouse, or opens the
// share menu. Each tip shows itself at most once (a settings flag per tip, stored before the tip
// appears), never while the user turned tips off, and any time from the Help menu's "Pro Tips"
// submenu, which ignores both flags.
//
// One shared controller owns the tip window; at most one tip is up, and showing one closes the
// visible one first. Main thread only.
class ProTipController final : public QObject {
    Q_OBJECT
public:
    // The one controller of the program, made on first use and never destroyed.
    static ProTipController& sharedController();
    ~ProTipController() override;

    // ---- Automatic tips: each shows once, unless tips are turned off.
    // After drag-out mode started with the mouse.
    void showDragProTip();
    // After a copy started with the mouse.
    void showCopyProTip();
    // After an upload started with the mouse.
    void showUploadProTip();
    // Before the share menu opens: when the tip is shown, `completion` runs once, on the next
    // turn of the event loop after the tip closed; when it is not shown, `completion` runs at
    // once, before this returns.
    void showShareProTipWithCompletion(std::function<void()> completion);

    // ---- The Help menu's items (sender: the menu item; may be null). They always show their
    // tip, with the Help-menu text, no check box and no button.
    void showDragProTip(QObject* sender);
    void showCopyProTip(QObject* sender);
    void showUploadProTip(QObject* sender);
    void showShareProTip(QObject* sender);

    // Gives the item titled "Pro Tips" of `menuBar`'s Help menu (found by the object name
    // "helpMenu" or the title "Help") the submenu "Pro Tips" with "Drag Image", "Copy Image",
    // "Upload Image" and "Share Link". Does nothing when there is no such menu or item, or when
    // the item has its submenu already (menu bars share one Help menu).
    void attachToMenuBar(QMenuBar* menuBar);

    // Shows the tip `identifier` ("DragViewController", "CopyViewController",
    // "UploadViewController", "ShareViewController") and answers its view, or nullptr when
    // nothing is shown. Unless forced, nothing is shown when tips are off or `key` is set, and
    // `key` is set before the tip appears. A forced tip is 35 points shorter and its button is
    // invisible.
    ProTipView* showViewController(const QString& identifier, const QString& key, bool forceShow);

    // The visible tip window, or nullptr.
    ProTipWindow* window() const;
    // The view of the visible tip, or nullptr.
    ProTipView* currentTip() const;

    // The settings the flags live in (the standard ones unless a test gives others).
    void setDefaults(UserDefaults* defaults) { m_defaults = defaults; }

private:
    ProTipController();

    UserDefaults& defaults() const;
    void present(ProTipView* tip, const QString& text, bool automatic);
    void startImageTimer();
    void windowWillClose();
    void sendCompletion();

    UserDefaults* m_defaults = nullptr;
    QPointer<ProTipWindow> m_window;
    std::function<void()> m_completionBlock;
    ClockTimer m_imageTimer;
};

} // namespace scrivlet
