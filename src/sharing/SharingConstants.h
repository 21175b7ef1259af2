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
// The maker's service: its sign-in service (whose host prefixes the stored account keys), its
// API, the host of its sign-in pages and the storage host its upload permissions name.
inline const QString orveltAuthHost = QStringLiteral("kOrveltAuthHostKey");
inline const QString orveltApiHost = QStringLiteral("kOrveltAPIHostKey");
inline const QString orveltStartPageHost = QStringLiteral("kOrveltStartPageHostKey");
inline const QString amazonS3Host = QStringLiteral("kAmazonS3HostKey");

// The maker's account, each key behind "<auth host>."; the token lives in the keychain under
// "<auth host>.Orvelt/<e-mail>".
inline const QString orveltAccountFirstName = QStringLiteral("OrveltAccountFirstName");
inline const QString orveltAccountLastName = QStringLiteral("OrveltAccountLastName");
inline const QString orveltAccountEmail = QStringLiteral("OrveltAccountEmail");
inline const QString orveltAccountUserId = QStringLiteral("OrveltAccountUserID");
// Set once a sign-in page handed a token over: the next sign-in starts at the sign-in page
// rather than the one that makes an account.
inline const QString haveLoggedInWithOrvelt = QStringLiteral("HaveLoggedInWithOrvelt");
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

// The maker's service's own errors, handed on as they are.
inline const QString orveltLoginDomain = QStringLiteral("OrveltLogin");
inline const QString orveltServiceDomain = QStringLiteral("OrveltService");
enum OrveltErrorCode : int {
    OrveltLoginCanceled = 4,
    OrveltCouldNotParseToken = 66,
    OrveltUploadNot204 = 4000,
};
// The sign-in cookie of the service's pages, forgotten on sign-out.
inline const QString orveltAuthCookie = QStringLiteral("OrveltAuth");

inline const QString logCategory = QStringLiteral("sharing");

} // namespace scrivlet::sharing
