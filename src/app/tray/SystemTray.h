// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/Tray.h"

namespace scrivlet {

// The desktop's status area through QSystemTrayIcon: StatusNotifierItem over D-Bus where a host
// listens, the XEmbed tray on X11 otherwise. Needs a QApplication.
class SystemTray final : public Tray {
public:
    bool isAvailable() const override;
    std::unique_ptr<TrayIcon> makeItem() override;
};

} // namespace scrivlet
