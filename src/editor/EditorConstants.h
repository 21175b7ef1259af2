// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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

// The share actions: settings they read and write, the texts they show, their usage events.
namespace scrivlet::share {

namespace keys {
// Close the editor window after a successful upload (the application registers it).
inline const QString closeWindowAfterUpload = QStringLiteral("kCloseWindowAfterUploadKey");
// Set when an upload or a copy came from the keyboard: its tip is then never shown.
inline const QString uploadProTip = QStringLiteral("kUploadProTipKey");
inline const QString copyProTip = QStringLiteral("kCopyProTipKey");
// The address quoted in the export and sharing alerts; empty when not configured.
inline const QString supportAddress = QStringLiteral("kSupportEmailAddressKey");
// The web pages that share a link, with "{link}" where the percent-encoded link goes.
inline const QString twitterSharePage = QStringLiteral("kTwitterSharePageKey");
inline const QString facebookSharePage = QStringLiteral("kFacebookSharePageKey");
} // namespace keys

inline const QString defaultTwitterSharePage =
    QStringLiteral("https://twitter.com/intent/tweet?url={link}");
inline const QString defaultFacebookSharePage =
    QStringLiteral("https://www.facebook.com/sharer/sharer.php?u={link}");
inline const QString sharePageLinkPlaceholder = QStringLiteral("{link}");

// A service's own errors name the service under this user-info key.
inline const QString serviceNameKey = QStringLiteral("serviceName");
// The code shown as a general failure: no service's own code.
constexpr int generalFailureCode = 0;

// Overlay messages.
inline const QString urlCopied = QStringLiteral("URL copied to clipboard");
inline const QString openInBrowser = QStringLiteral("Open in browser");
inline const QString copied = QStringLiteral("Copied");
inline const QString uploading = QStringLiteral("Uploading");
inline const QString creatingGIF = QStringLiteral("Creating GIF");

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
inline const QString ok = QStringLiteral("OK");

} // namespace scrivlet::share
