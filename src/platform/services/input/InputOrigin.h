// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <optional>

namespace scrivlet {

// The kind of input event that started what is happening now. Stored as a number in no file,
// but the values stay fixed like every enum the program shows or stores.
enum class InputKind { None = 0, Key = 1, Mouse = 2 };

// Tells whether the action being run was started from the keyboard or with the mouse. Actions
// reach their handlers with only a sender, so an application-wide event filter records the kind
// of the latest input event the application dispatched: a key press or a shortcut is Key, a
// mouse button press, release or double click is Mouse. Modifier keys pressed alone, key
// releases and pointer motion change nothing, so holding Shift while clicking still reads as a
// mouse action.
//
// The filter installs itself when the application object is made (and install() does the same
// earlier or again; it is idempotent). It passes every event on untouched. Main thread only.
class InputOrigin final : public QObject {
    Q_OBJECT
public:
    static void install();

    // The kind of the latest input event, or what a test set.
    static InputKind current();
    // True when the action being run was started by a key press (a key equivalent, Return in a
    // menu, a shortcut).
    static bool isKeyDown() { return current() == InputKind::Key; }

    // Headless tests state the origin here instead of sending events; nullopt goes back to the
    // recorded one.
    static void overrideForTesting(std::optional<InputKind> kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputOrigin() = default;
};

} // namespace scrivlet
