// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/hotkeys/GlobalShortcutBackend.h"

#include "platform/base/core/Log.h"
#include "platform/services/hotkeys/PortalGlobalShortcuts.h"
#include "platform/services/hotkeys/X11KeyGrabber.h"

#include <QGuiApplication>

namespace scrivlet {

// Tried in order: X11 key grabs, then the portal on Wayland, then nothing.
std::unique_ptr<GlobalShortcutBackend> GlobalShortcutBackend::forDesktop()
{
    if (auto grabber = X11KeyGrabber::create())
        return grabber;
    // The platform name covers Wayland plugin variants, such as "wayland-egl".
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        PortalGlobalShortcuts::isOffered())
        return std::make_unique<PortalGlobalShortcuts>();
    Log::info(QStringLiteral("shortcuts"),
              QStringLiteral("This desktop offers no system-wide shortcuts to programs; bind "
                             "Scrivlet's command-line capture commands in its keyboard settings "
                             "instead"));
    // Callers must handle a null backend: bindings then never register.
    return nullptr;
}

} // namespace scrivlet
