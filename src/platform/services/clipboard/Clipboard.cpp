// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/clipboard/Clipboard.h"

#include "platform/services/clipboard/QtClipboard.h"

namespace scrivlet {

namespace {
Clipboard* g_installed = nullptr;
}

Clipboard& Clipboard::shared()
{
    // The Qt clipboard is constructed on the first call, even when another clipboard is installed.
    static QtClipboard qtClipboard;
    return g_installed ? *g_installed : qtClipboard;
}

void Clipboard::setShared(Clipboard* clipboard)
{
    // The pointer is not owned: the caller keeps it alive and resets it to nullptr before
    // destroying it.
    g_installed = clipboard;
}

} // namespace scrivlet
