// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet::app {

// Settings keys of the application shell.
namespace keys {
inline const QString crosshairSnapshotShortcut = QStringLiteral("kCrosshairSnapshotShortcutKey");
inline const QString windowSnapshotShortcut = QStringLiteral("kWindowSnapshotShortcutKey");
inline const QString imageFromClipboardShortcut = QStringLiteral("kImageFromClipboardShortcutKey");
inline const QString crosshairVideoShortcut = QStringLiteral("kCrosshairVideoShortcutKey");
inline const QString bringToFrontShortcut = QStringLiteral("kBringToFrontShortcutKey");
// ApplicationType, as an integer.
inline const QString applicationType = QStringLiteral("kApplicationTypeKey");
// The user's choice in the General pane, as an integer (0 or 1).
inline const QString launchOnLogin = QStringLiteral("kLaunchOnLoginKey");
} // namespace keys

// Commands sent through the responder chain to the application delegate.
namespace actions {
inline const QString crosshairSnapshot = QStringLiteral("crosshairSnapshot");
inline const QString windowSnapshot = QStringLiteral("windowSnapshot");
inline const QString imageFromClipboard = QStringLiteral("imageFromClipboard");
inline const QString recordScreen = QStringLiteral("recordScreenAction");
inline const QString bringToFront = QStringLiteral("bringToFront");
inline const QString openPreferences = QStringLiteral("openPreferences");
inline const QString sendFeedback = QStringLiteral("sendFeedback");
inline const QString openWebsite = QStringLiteral("openWebsite");
inline const QString terminate = QStringLiteral("terminate");
inline const QString deleteSelection = QStringLiteral("delete");
} // namespace actions

// The login-start entry's identifier.
inline const QString loginHelperIdentifier = QStringLiteral("se.kestov.Vorn-Helper");

// Log texts.
namespace log {
inline const QString category = QStringLiteral("app");
inline const QString launchAtLoginFailed =
    QStringLiteral("Failed to setup launch at login helper!");
inline const QString openWindowsHeader = QStringLiteral("######### Open windows ##############");
inline const QString openWindowsFooter = QStringLiteral("####################################");
inline const QString dropWithoutData =
    QStringLiteral("Error: performDragOperation pasteboardData == nil");
inline const QString dropFailed = QStringLiteral("Error performDragOperation");
} // namespace log

} // namespace scrivlet::app
