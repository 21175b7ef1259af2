// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Fixed texts of the usage events: settings keys, event and property names, log texts.
namespace scrivlet::analytics {

namespace keys {
// YES turns the Mixpanel events off; read at start-up and again for every event.
inline const QString disableMixpanel = QStringLiteral("DisableMixpanel");
// The anonymous id sent with every Segment call, made once (an upper-case UUID).
inline const QString anonymousId = QStringLiteral("AnonymousID");
// The user id last given to the identify call.
inline const QString userId = QStringLiteral("OrveltUserID");
// How the program shows itself: 0 Dock icon, 1 menu-bar icon, 2 both (registered by the app).
inline const QString applicationType = QStringLiteral("kApplicationTypeKey");

// Service configuration. Empty by default: with no token or key nothing is sent. They are never
// logged or shown.
inline const QString mixpanelToken = QStringLiteral("kMixpanelTokenKey");
inline const QString mixpanelApiRoot = QStringLiteral("kMixpanelAPIRootKey");
inline const QString segmentWriteKey = QStringLiteral("kSegmentWriteKeyKey");
inline const QString segmentApiRoot = QStringLiteral("kSegmentAPIRootKey");
} // namespace keys

namespace events {
// Mixpanel.
inline const QString output = QStringLiteral("Output");
inline const QString bitlyError = QStringLiteral("Bitly Error");
inline const QString askForRating = QStringLiteral("Ask For Rating");

// Segment.
inline const QString captureCrosshair = QStringLiteral("capture-crosshair");
inline const QString captureWindow = QStringLiteral("capture-window");
inline const QString captureClipboard = QStringLiteral("capture-clipboard");
inline const QString shareUpload = QStringLiteral("share-upload");
inline const QString shareDrag = QStringLiteral("share-drag");
inline const QString shareSave = QStringLiteral("share-save");
inline const QString shareCopy = QStringLiteral("share-copy");
inline const QString shareEmailImage = QStringLiteral("share-email-image");
inline const QString shareEmailLink = QStringLiteral("share-email-link");
inline const QString shareIMessageImage = QStringLiteral("share-imessage-image");
inline const QString shareIMessageLink = QStringLiteral("share-imessage-link");
inline const QString shareTwitterImage = QStringLiteral("share-twitter-image");
inline const QString shareTwitterLink = QStringLiteral("share-twitter-link");
inline const QString shareFacebookImage = QStringLiteral("share-facebook-image");
inline const QString shareFacebookLink = QStringLiteral("share-facebook-link");
inline const QString uploadDropbox = QStringLiteral("upload-dropbox");
inline const QString uploadCloudApp = QStringLiteral("upload-cloudapp");
inline const QString uploadOrvelt = QStringLiteral("upload-orvelt");
} // namespace events

namespace properties {
// Super properties, added by the client to every Mixpanel event.
inline const QString appVersion = QStringLiteral("App Version");
inline const QString osVersion = QStringLiteral("OS Version");

// The "Output" event.
inline const QString inputType = QStringLiteral("Input Type");
inline const QString snapshotType = QStringLiteral("Snapshot Type");
inline const QString outputType = QStringLiteral("Output Type");
inline const QString outputContent = QStringLiteral("Output Content");
inline const QString linkType = QStringLiteral("Link Type");
inline const QString service = QStringLiteral("Service");
inline const QString annotations = QStringLiteral("Annotations");
inline const QString duration = QStringLiteral("Duration");
// Then one count per kind of mark, named by the kind (GraphicClass::usageName).
inline const QString fileType = QStringLiteral("File Type");
inline const QString applicationType = QStringLiteral("Application Type");

// "Bitly Error".
inline const QString statusCode = QStringLiteral("status_code");
inline const QString statusText = QStringLiteral("status_txt");
// "Ask For Rating".
inline const QString userAction = QStringLiteral("User Action");
} // namespace properties

// The text of a property that does not apply.
inline const QString notApplicable = QStringLiteral("N/A");

namespace logs {
inline const QString category = QStringLiteral("scrivlet.analytics");
// `service` is "Mixpanel" or "Segment"; `error` never holds a key or a header.
inline QString failedToSend(const QString& service, const QString& error)
{
    return QStringLiteral("Failed to send %1 event. %2").arg(service, error);
}
} // namespace logs

} // namespace scrivlet::analytics
