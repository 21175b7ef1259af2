// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/input/AltKey.h"

#include <QObject>

#include <functional>

namespace scrivlet {

// Watches the program's own key events for the two Alt keys, keeps AltKey's state from them and
// reports after each press or release whether either is still held, so the editor can switch its
// drag gesture.
//
// Keys are told apart by their X key codes (see AltKey), not by Qt's key, since many layouts turn
// the right Alt into AltGr. Qt's modifier state is not used either: for a modifier key it
// describes the moment before the event. Auto-repeat is ignored, and every event goes on to its
// receiver untouched. When the program becomes active the state is read again (AltKey::resync),
// since a release in another program's window never came here; that reports nothing.
//
// Alt with a drag is the window-move gesture of several X11 window managers (openbox among
// them), which then see the drag before the program does.
class AltKeyMonitor final : public QObject {
    Q_OBJECT
public:
    static constexpr quint32 kLeftAltScanCode = AltKey::kLeftAltScanCode;
    static constexpr quint32 kRightAltScanCode = AltKey::kRightAltScanCode;

    // `changed(held)` is called after every press or release of either Alt key.
    explicit AltKeyMonitor(std::function<void(bool held)> changed, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(bool)> m_changed;
};

} // namespace scrivlet
