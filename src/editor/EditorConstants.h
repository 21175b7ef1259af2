// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Names of the editor's notifications and their user-info keys.
namespace scrivlet::notifications {

// Posted by WindowController::setCurrentTool with a new tool; object: the window controller.
inline const QString currentToolChanged = QStringLiteral("kCurrentToolChangedNotification");
// The tool numbers (integers) before and after the change.
inline const QString currentToolChangedOldToolKey = QStringLiteral("kCurrentToolChangedOldToolKey");
inline const QString currentToolChangedNewToolKey = QStringLiteral("kCurrentToolChangedNewToolKey");

// Posted by every WindowController::setSelectionIndexes, also when the set is unchanged; object:
// the window controller; no user info.
inline const QString selectionIndexesChanged =
    QStringLiteral("kSelectionIndexesChangedNotification");

// Posted by the emoji picker; object: the window controller of the window whose emoji button
// was used (posted objects are only compared, never followed, so the picker names its window
// by its controller rather than by the button).
inline const QString createEmojiText = QStringLiteral("CreateEmojiTextNotification");
// The emoji string.
inline const QString createEmojiTextKey = QStringLiteral("CreateEmojiText");

} // namespace scrivlet::notifications

// Log texts of the editor.
namespace scrivlet::editorLogs {
inline const QString category = QStringLiteral("scrivlet.editor");
inline QString becomeFirstResponder(const QString& description)
{
    return description + QStringLiteral(" becomeFirstResponder");
}
inline QString resignFirstResponder(const QString& description)
{
    return description + QStringLiteral(" resignFirstResponder");
}
} // namespace scrivlet::editorLogs

// Undo action names the canvas leaves.
namespace scrivlet::undoNames {
inline const QString addEmoji = QStringLiteral("Add Emoji");
} // namespace scrivlet::undoNames

// The texts of the overlay messages (see OverlayViewController).
namespace scrivlet::overlayMessages {
inline const QString urlCopied = QStringLiteral("URL copied to clipboard");
inline const QString openInBrowser = QStringLiteral("Open in browser");
inline const QString copied = QStringLiteral("Copied");
inline const QString connectWithDropbox = QStringLiteral("Connect with Dropbox account");
inline const QString uploading = QStringLiteral("Uploading");
inline const QString creatingGif = QStringLiteral("Creating GIF");
inline const QString drag = QStringLiteral("Drag");
// %1: the service's name.
inline const QString authenticationFailed = QStringLiteral("%1 authentication failed");
inline const QString noInternetConnection = QStringLiteral("No Internet connection");
// %1: the service's name.
inline const QString problemOnServiceEnd =
    QStringLiteral("There seems to be a problem on %1's end");
// Shown for a failure that is none of the three above, so no progress message stays up.
inline const QString somethingWentWrong = QStringLiteral("Something went wrong");
inline const QString pleaseTryAgain = QStringLiteral("Please try again");
// The error user-info key naming the service that failed.
inline const QString serviceNameKey = QStringLiteral("serviceName");
} // namespace scrivlet::overlayMessages

// Settings of the pro tips; none is registered, so each reads false until set.
namespace scrivlet::proTipKeys {
inline const QString drag = QStringLiteral("kDragProTipKey");
inline const QString copy = QStringLiteral("kCopyProTipKey");
inline const QString upload = QStringLiteral("kUploadProTipKey");
inline const QString share = QStringLiteral("kShareProTipKey");
inline const QString suppress = QStringLiteral("kSuppressProTipsKey");
} // namespace scrivlet::proTipKeys

// The pro tips: the tips' names, their texts and the Help menu's items. The keys are the ones of
// this program's keyboard (Ctrl for the command key, Alt for the drag key).
namespace scrivlet::proTips {
inline const QString dragTip = QStringLiteral("DragViewController");
inline const QString copyTip = QStringLiteral("CopyViewController");
inline const QString uploadTip = QStringLiteral("UploadViewController");
inline const QString shareTip = QStringLiteral("ShareViewController");

inline const QString dragAutomatic =
    QStringLiteral("Next time try holding down the Alt key to make the image draggable.");
inline const QString dragFromMenu =
    QStringLiteral("Hold down the Alt key to make the image draggable.");
inline const QString copyAutomatic =
    QStringLiteral("Next time try pressing Ctrl-Shift-C to copy the image.");
inline const QString copyFromMenu =
    QStringLiteral("Press Ctrl-Shift-C to copy the image to the clipboard.");
inline const QString uploadAutomatic =
    QStringLiteral("Next time try pressing Ctrl-Return to upload the image.");
inline const QString uploadFromMenu =
    QStringLiteral("Press Ctrl-Return to upload the image and copy its link to the clipboard.");
inline const QString share =
    QStringLiteral("Some share actions can share either the image or a link to the image. Hold "
                   "down shift to toggle between the two.");

inline const QString menuTitle = QStringLiteral("Pro Tips");
inline const QString dragItem = QStringLiteral("Drag Image");
inline const QString copyItem = QStringLiteral("Copy Image");
inline const QString uploadItem = QStringLiteral("Upload Image");
inline const QString shareItem = QStringLiteral("Share Link");

inline const QString shareImage = QStringLiteral("Protip Share Image");
inline const QString shareLinkImage = QStringLiteral("Protip Share Link");
} // namespace scrivlet::proTips

// The share actions: settings they read and write, the texts they show, their usage events.
namespace scrivlet::share {

namespace keys {
// Close the editor window after a successful upload (the application registers it).
inline const QString closeWindowAfterUpload = QStringLiteral("kCloseWindowAfterUploadKey");
// The address quoted in the export and sharing alerts; empty when not configured.
inline const QString supportAddress = QStringLiteral("kSupportAddressKey");
// The web pages that share a link, with "{link}" where the percent-encoded link goes.
inline const QString twitterSharePage = QStringLiteral("kTwitterSharePageKey");
inline const QString facebookSharePage = QStringLiteral("kFacebookSharePageKey");
} // namespace keys

inline const QString defaultTwitterSharePage =
    QStringLiteral("https://twitter.com/intent/tweet?url={link}");
inline const QString defaultFacebookSharePage =
    QStringLiteral("https://www.facebook.com/sharer/sharer.php?u={link}");
inline const QString sharePageLinkPlaceholder = QStringLiteral("{link}");

// The code shown as a general failure: no service's own code.
constexpr int generalFailureCode = 0;

// Alerts.
inline const QString exportFailedMessage =
    QStringLiteral("Oh No! We had a problem exporting your file.");
inline QString exportFailedInformative(const QString& supportAddress)
{
    return QStringLiteral("Please try again and contact %1 if the problem persists.")
        .arg(supportAddress);
}
inline const QString emailNotConfiguredMessage = QStringLiteral("No e-mail program is set up.");
inline const QString emailNotConfiguredInformative =
    QStringLiteral("Set up an e-mail program as the desktop's mail handler to share annotations "
                   "via email.");
inline const QString sharingFailedMessage =
    QStringLiteral("Something went wrong with the sharing service you selected.");
inline QString sharingFailedInformative(const QString& supportAddress)
{
    return QStringLiteral("Contact us at %1 with questions.").arg(supportAddress);
}
// A service whose settings are empty: its name, the empty keys and the settings file.
inline QString serviceNotSetUpMessage(const QString& service)
{
    return QStringLiteral("%1 is not set up").arg(service);
}
inline QString serviceNotSetUpInformative(const QString& service, const QStringList& keys,
                                          const QString& settingsFile)
{
    // One key a line, so each can be read and copied as it is.
    return QStringLiteral("Uploads to %1 need these settings, which are empty:\n\n%2\n\nSet them "
                          "in %3 while Scrivlet is not running, then try again.")
        .arg(service, keys.join(QLatin1Char('\n')), settingsFile);
}
inline const QString ok = QStringLiteral("OK");

} // namespace scrivlet::share
