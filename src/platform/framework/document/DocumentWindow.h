// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace scrivlet {

// What a document needs of a window that shows it: to show it, to bring it to the front, to
// close it, and the window itself for the sheets it attaches.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;

    virtual void showWindow() = 0;
    // Raises and activates the window.
    virtual void bringToFront() = 0;
    // Closes the window without asking anything.
    virtual void closeWindow() = 0;
    // The top-level widget, for alerts; nullptr when there is none.
    virtual QObject* windowObject() const = 0;
};

} // namespace scrivlet
