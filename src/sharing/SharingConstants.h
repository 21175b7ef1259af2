// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Fixed texts of the sharing layer: settings keys, notification names, error domains, archive
// keys, log category.
namespace scrivlet::sharing {

namespace keys {
// The selected upload service (ServiceType), registered as 0.
inline const QString uploadServiceType = QStringLiteral("kUploadServiceTypeKey");
inline const QString dropboxLinkType = QStringLiteral("kDropboxLinkTypeKey");
inline const QString cloudAppLinkType = QStringLiteral("kCloudAppLinkTypeKey");
inline const QString orveltLinkType = QStringLiteral("kOrveltLinkTypeKey");
// Account labels and the CloudApp e-mail; passwords and tokens live only in the keychain.
inline const QString dropboxUserName = QStringLiteral("dropboxusername");
inline const QString cloudAppEmail = QStringLiteral("kCloudAppEmailKey");
inline const QString cloudUserName = QStringLiteral("kCloudUsernameKey");
// The newest finished uploads, a keyed archive.
inline const QString recentUploads = QStringLiteral("recentUploads");

// Service configuration. Empty by default, so a service that is not configured says so when it
// is chosen. Never logged or shown.
inline const QString dropboxAppKey = QStringLiteral("kDropboxAppKeyKey");
inline const QString dropboxAppSecret = QStringLiteral("kDropboxAppSecretKey");
inline const QString dropboxAuthorizeHost = QStringLiteral("kDropboxAuthorizeHostKey");
inline const QString dropboxApiHost = QStringLiteral("kDropboxAPIHostKey");
inline const QString dropboxContentHost = QStringLiteral("kDropboxContentHostKey");
inline const QString dropboxWebHost = QStringLiteral("kDropboxWebHostKey");
inline const QString dropboxDirectHost = QStringLiteral("kDropboxDirectHostKey");
inline const QString cloudAppApiHost = QStringLiteral("kCloudAppAPIHostKey");
inline const QString shortLinkHost = QStringLiteral("kShortLinkHostKey");
inline const QString bitlyHost = QStringLiteral("kBitlyHostKey");
inline const QString bitlyAccessToken = QStringLiteral("kBitlyAccessTokenKey");
} // namespace keys

namespace notifications {
inline const QString serviceDidSignIn = QStringLiteral("kServiceDidSignInNotification");
inline const QString serviceDidSignOut = QStringLiteral("kServiceDidSignOutNotification");
} // namespace notifications

// Service errors: codes 1 authentication failed, 2 no Internet connection, 3 anything else.
inline const QString serviceErrorDomain = QStringLiteral("se.kestov.Vorn");
inline const QString serviceNameKey = QStringLiteral("serviceName");

// Keychain key prefix of the CloudApp password ("CloudApp/<e-mail>").
inline const QString cloudAppKeychainPrefix = QStringLiteral("CloudApp/");
// Keychain key of the Dropbox tokens ("Dropbox/<application key>").
inline const QString dropboxKeychainPrefix = QStringLiteral("Dropbox/");

inline const QString logCategory = QStringLiteral("sharing");

} // namespace scrivlet::sharing
