// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/PreferencesPane.h"

#include <QWidget>

class QPushButton;

namespace scrivlet {

class KeyboardLayout;
class ShortcutRecorder;
class UserDefaults;

// The Shortcuts pane: a recorder for each of the area, window and clipboard captures and Bring to
// Front, and Reset, which puts the four back to their defaults. The recording shortcut has no
// recorder and keeps its default. The system-wide shortcuts and the menus follow the settings,
// so a recorded shortcut works at once.
class ShortcutsPreferencesViewController final : public QWidget, public PreferencesPane {
    Q_OBJECT
public:
    ShortcutsPreferencesViewController(UserDefaults& defaults, const KeyboardLayout& layout,
                                       QWidget* parent = nullptr);
    ~ShortcutsPreferencesViewController() override;

    QString identifier() const override { return QStringLiteral("ShortcutsPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return QStringLiteral("Shortcuts"); }
    QWidget* view() override { return this; }

    // Removes the four stored shortcuts, so their registered defaults apply again.
    void resetShortcuts();

    ShortcutRecorder* crosshairShortcutView() const { return m_crosshair; }
    ShortcutRecorder* windowShortcutView() const { return m_window; }
    ShortcutRecorder* imageFromClipboardShortcutView() const { return m_clipboard; }
    ShortcutRecorder* bringToFrontShortcutView() const { return m_bringToFront; }
    QPushButton* resetButton() const { return m_reset; }

private:
    UserDefaults& m_defaults;
    ShortcutRecorder* m_crosshair = nullptr;
    ShortcutRecorder* m_window = nullptr;
    ShortcutRecorder* m_clipboard = nullptr;
    ShortcutRecorder* m_bringToFront = nullptr;
    QPushButton* m_reset = nullptr;
};

} // namespace scrivlet
