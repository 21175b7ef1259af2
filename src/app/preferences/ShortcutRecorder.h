// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"
#include "platform/services/keyboard/Shortcut.h"

#include <QWidget>

#include <optional>

class QPushButton;
class QToolButton;

namespace scrivlet {

class KeyboardLayout;
class UserDefaults;

// A control that shows the shortcut stored under one setting and records a new one: a click
// starts recording, and the first chord typed (a key with Ctrl, Alt or Super, Shift optional) is
// stored at once in the stored-shortcut form and ends the recording; a second chord needs
// another click. Escape ends it without a change, Backspace or Delete (or the clear button) stores
// "no shortcut". While it records it holds the keyboard, so the program's own system-wide
// shortcuts do not fire instead. It follows the setting, so a reset elsewhere shows at once.
class ShortcutRecorder final : public QWidget {
    Q_OBJECT
public:
    ShortcutRecorder(UserDefaults& defaults, QString defaultsKey, const KeyboardLayout& layout,
                     QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    const QString& defaultsKey() const { return m_key; }
    std::optional<Shortcut> shortcut() const;
    bool isRecording() const { return m_recording; }
    void startRecording();
    void cancelRecording();
    // Stores a shortcut without a key.
    void clear();
    // Takes one key press while recording: true when it ended the recording (a stored chord,
    // Escape or a clear). `nativeScanCode` is the desktop's keycode; 0 when unknown, and the key
    // is then looked up by its Qt key.
    bool takeKey(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);

    QPushButton* button() const { return m_button; }
    QToolButton* clearButton() const { return m_clear; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::optional<int> keyPosition(int key, quint32 nativeScanCode) const;
    void stopRecording();
    void refresh();

    UserDefaults& m_defaults;
    QString m_key;
    const KeyboardLayout& m_layout;
    QPushButton* m_button = nullptr;
    QToolButton* m_clear = nullptr;
    bool m_recording = false;
    Observation m_observation;
};

} // namespace scrivlet
