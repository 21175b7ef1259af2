// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/StatusItem.h"

#include <memory>

namespace scrivlet {

// The desktop's status area. Not every desktop has one (GNOME without an extension, bare Wayland
// compositors), and a program that lives only there must then show itself another way.
class StatusBar {
public:
    virtual ~StatusBar() = default;

    // Whether the desktop shows status items now.
    virtual bool isAvailable() const = 0;
    // A new item, shown at once where the status area exists.
    virtual std::unique_ptr<StatusItem> makeItem() = 0;

    // The desktop's status area (through Qt's system tray: StatusNotifierItem over D-Bus where a
    // host listens, the XEmbed tray on X11 otherwise).
    static StatusBar& system();
};

} // namespace scrivlet
