// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet::app {

// Settings of the application itself (registered by AppDelegate::registerDefaults).
namespace keys {
inline const QString applicationType = QStringLiteral("kApplicationTypeKey");
inline const QString launchOnLogin = QStringLiteral("kLaunchOnLoginKey");
inline const QString screenshotCounter = QStringLiteral("kScreenshotCounter");
inline const QString closeWindowAfterUpload = QStringLiteral("kCloseWindowAfterUploadKey");
inline const QString multipleWindows = QStringLiteral("kMultipleWindowsKey");
inline const QString crosshairSnapshotShortcut = QStringLiteral("kCrosshairSnapshotShortcutKey");
inline const QString windowSnapshotShortcut = QStringLiteral("kWindowSnapshotShortcutKey");
inline const QString imageFromClipboardShortcut = QStringLiteral("kImageFromClipboardShortcutKey");
inline const QString crosshairVideoShortcut = QStringLiteral("kCrosshairVideoShortcutKey");
inline const QString bringToFrontShortcut = QStringLiteral("kBringToFrontShortcutKey");
inline const QString disableAutoScaling = QStringLiteral("kDisableAutoScalingKey");
// Where Send Feedback writes to and what Website opens: settings of the installation, empty
// (the command says it is not configured) until filled in.
inline const QString supportAddress = QStringLiteral("kSupportAddressKey");
inline const QString website = QStringLiteral("kWebsiteKey");
// The companion mobile app's store page, linked from the welcome window when filled in.
inline const QString mobileAppLink = QStringLiteral("kMobileAppLinkKey");
// Read but never registered, so NO until written.
inline const QString shownRenamedAppMessage = QStringLiteral("kShownRenamedAppMessageKey");
inline const QString userWantsOnboardingHidden = QStringLiteral("userWantsOnboardingHidden");
// Registered at start-up before the crash reporter starts: uncaught failures end the program.
inline const QString crashOnExceptions = QStringLiteral("NSApplicationCrashOnExceptions");
} // namespace keys

// The commands the application answers, sent through the responder chain by menus, the tray,
// shortcuts and the command line.
namespace actions {
inline const QString crosshairSnapshot = QStringLiteral("crosshairSnapshot");
inline const QString windowSnapshot = QStringLiteral("windowSnapshot");
inline const QString imageFromClipboard = QStringLiteral("imageFromClipboard");
inline const QString recordScreen = QStringLiteral("recordScreenAction");
inline const QString openDocument = QStringLiteral("openDocument");
inline const QString bringToFront = QStringLiteral("bringToFront");
// Sent down the chain for the editor window while either Alt key is held, and when both are up.
inline const QString altKeyDown = QStringLiteral("altKeyDown");
inline const QString altKeyUp = QStringLiteral("altKeyUp");
inline const QString openPreferences = QStringLiteral("openPreferences");
inline const QString sendFeedback = QStringLiteral("sendFeedback");
inline const QString openWebsite = QStringLiteral("openWebsite");
inline const QString terminate = QStringLiteral("terminate");
inline const QString deleteSelection = QStringLiteral("delete");
inline const QString renameImage = QStringLiteral("renameImage");
// Answered by the editor window for its document's history, and by a text being edited for its
// own.
inline const QString undo = QStringLiteral("undo");
inline const QString redo = QStringLiteral("redo");
} // namespace actions

// The default app mode: a window list entry and a tray icon.
constexpr unsigned kDefaultApplicationType = 2;

inline const QString shouldBeginVideoRecordingNotification =
    QStringLiteral("ShouldBeginVideoRecordingNotification");

inline const QString renamedAppTitle = QStringLiteral("We're changing our name");

// The screen-capture tool, built and installed next to the application.
inline const QString captureToolName = QStringLiteral("scrivlet-screencapture");

// The login-start entry's identifier.
inline const QString loginHelperIdentifier = QStringLiteral("se.kestov.Vorn-Helper");

// What the user is told when a recording cannot start.
namespace messages {
inline const QString recordingUnavailable = QStringLiteral("Screen recording is not available.");
inline const QString recordingUnavailableDetail =
    QStringLiteral("This version of Scrivlet cannot record the screen.");
} // namespace messages

// The application's log category and its log texts.
namespace log {
inline const QString category = QStringLiteral("app");
inline const QString launchAtLoginFailed =
    QStringLiteral("Failed to setup launch at login helper!");
inline const QString openWindowsHeader = QStringLiteral("######### Open windows ##############");
inline const QString openWindowsFooter = QStringLiteral("####################################");
// A drop or a clipboard that announced a picture but held no data.
inline const QString dropWithoutData =
    QStringLiteral("Error: performDragOperation pasteboardData == nil");
inline const QString dropFailed = QStringLiteral("Error performDragOperation");
} // namespace log

} // namespace scrivlet::app
