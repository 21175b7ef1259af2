// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/TrayIcon.h"

#include <memory>

namespace scrivlet {

// The desktop's status area (the widget layer implements it over Qt's tray icon). Not every
// desktop has one (GNOME without an extension, bare Wayland
// compositors), and a program that lives only there must then show itself another way.
class Tray {
public:
    virtual ~Tray() = default;

    // Whether the desktop shows status items now.
    virtual bool isAvailable() const = 0;
    // A new item, shown where the status area exists once it has an icon.
    virtual std::unique_ptr<TrayIcon> makeItem() = 0;
};

} // namespace scrivlet
