// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace scrivlet {

class KeyboardLayout;
class ResponderChain;
class UserDefaults;

// The program's menus. Their actions are made once and shared by the menu bar of every window
// (createMenuBar), so an enabled state or a key equivalent changes everywhere at once. Every item
// sends its command through the responder chain, which also keeps it enabled only while someone
// answers it.
//
// The capture items show the shortcuts stored in the settings, and follow every change of them
// (setupMainMenu); a setting without a shortcut, or one that cannot be read, leaves its item
// without one.
//
// Undo and Redo go to whoever answers them for the focus: the editor window's document, or a
// text being edited. Whoever answers also names them ("Undo Scale") while validating them, so
// the titles follow the active window. A menu validates its items again as it opens, since
// some states (the clipboard's) change without anyone saying so.
class MainMenu final : public QObject {
public:
    MainMenu(UserDefaults& defaults, ResponderChain& chain, const KeyboardLayout& layout);
    ~MainMenu() override;

    // Gives Delete its key (Backspace), starts following the four capture shortcuts and attaches
    // `shareMenu` (not owned; may be null) to the Share item.
    void setupMainMenu(QMenu* shareMenu);
    // The program is ending: the capture items stop following the shortcut settings.
    void stopFollowingShortcuts();

    // A menu bar for one window, holding the shared menus.
    QMenuBar* createMenuBar(QWidget* parent = nullptr) const;

    QAction* crosshairSnapshotMenuItem() const { return m_crosshair; }
    QAction* windowMenuItem() const { return m_window; }
    QAction* imageFromClipboardMenuItem() const { return m_clipboard; }
    QAction* crosshairVideoMenuItem() const { return m_video; }
    QAction* undoMenuItem() const { return m_undo; }
    QAction* redoMenuItem() const { return m_redo; }
    QAction* deleteMenuItem() const { return m_delete; }
    QAction* shareMenuItem() const { return m_share; }
    // Opens the rename popover of the front editor window's title.
    QAction* renameMenuItem() const { return m_rename; }
    QAction* preferencesMenuItem() const { return m_preferences; }
    QAction* quitMenuItem() const { return m_quit; }
    QAction* sendFeedbackMenuItem() const { return m_feedback; }
    QAction* websiteMenuItem() const { return m_website; }
    // The recent uploads, kept filled by whoever the application asks to.
    QMenu* uploadsMenu() const { return m_uploads; }
    // The Help menu; other parts of the program add their own entries to it.
    QMenu* helpMenu() const { return m_help; }

    // Object names of the menus, for finding them in a window's menu bar.
    static inline const QString fileMenuName = QStringLiteral("fileMenu");
    static inline const QString editMenuName = QStringLiteral("editMenu");
    static inline const QString helpMenuName = QStringLiteral("helpMenu");
    static inline const QString uploadsMenuName = QStringLiteral("uploadsMenu");

    // The File, Edit and Help menus, in menu-bar order.
    std::vector<QMenu*> menus() const;

private:
    QAction* addCommand(QMenu* menu, const QString& title, const QString& action);
    QAction* itemForKey(const QString& defaultsKey) const;
    void shortcutChanged(const QString& defaultsKey);

    UserDefaults& m_defaults;
    ResponderChain& m_chain;
    const KeyboardLayout& m_layout;
    QMenu* m_file;
    QMenu* m_edit;
    QMenu* m_help;
    QMenu* m_uploads;
    QAction* m_crosshair = nullptr;
    QAction* m_window = nullptr;
    QAction* m_clipboard = nullptr;
    QAction* m_video = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_share = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_preferences = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_feedback = nullptr;
    QAction* m_website = nullptr;
    std::vector<Observation> m_observations;
};

} // namespace scrivlet
