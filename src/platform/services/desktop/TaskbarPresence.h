// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

namespace scrivlet {

// Whether the program shows in the desktop's taskbar, the nearest thing to a dock icon. Hiding
// applies to the program's top-level windows, those open now and those opened later; a program
// without windows has no taskbar entry anyway.
class TaskbarPresence {
public:
    virtual ~TaskbarPresence() = default;

    virtual bool isShown() const = 0;
    virtual void setShown(bool shown) = 0;
    // Brings the program to the front: raises and activates its active window, else its first
    // visible one.
    virtual void activate() = 0;

    // The presence for the desktop the program runs on: window states under X11; elsewhere the
    // taskbar cannot be told, and only activation does anything.
    static std::unique_ptr<TaskbarPresence> forDesktop();
};

} // namespace scrivlet
