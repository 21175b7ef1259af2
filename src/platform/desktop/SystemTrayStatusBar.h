// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/StatusBar.h"

namespace scrivlet {

// The status area through QSystemTrayIcon. Needs a QApplication.
class SystemTrayStatusBar final : public StatusBar {
public:
    bool isAvailable() const override;
    std::unique_ptr<StatusItem> makeItem() override;
};

} // namespace scrivlet
