// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/clients/CloudAppClient.h"

#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keychain/Keychain.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/services/CloudAppEngine.h"
#include "sharing/uploads/CloudAppUpload.h"

namespace scrivlet {

namespace {

const QString kName = QStringLiteral("CloudApp");

QString storedEmail()
{
    // A missing e-mail reads as an empty string, which isLinked and revoke both treat as signed
    // out.
    return UserDefaults::standard().stringValue(sharing::keys::cloudAppEmail).value_or(QString());
}

} // namespace

const ClientClass& CloudAppClient::classValues()
{
    // The name map is keyed by LinkType value (0 ServicePage, 1 ActualImage, 2 SharePage); the
    // linkTypes vector gives the pane's order, which differs from it.
    static const ClientClass values{
        ServiceType::CloudApp,
        kName,
        {LinkType::ServicePage, LinkType::SharePage, LinkType::ActualImage},
        sharing::keys::cloudAppLinkType,
        {{0, QStringLiteral("CloudApp share page")},
         {1, QStringLiteral("Actual image")},
         {2, QStringLiteral("Scrivlet share page")}},
        QStringLiteral("Service CloudApp Left"),
        QStringLiteral("Service CloudApp Centered"),
        [] { return static_cast<Client*>(&CloudAppClient::shared()); },
    };
    return values;
}

CloudAppClient& CloudAppClient::shared()
{
    static CloudAppClient client;
    return client;
}

CloudAppClient::CloudAppClient() : m_engine(std::make_unique<CloudAppEngine>()) {}

void CloudAppClient::registerDefaults()
{
    // 2 is LinkType::SharePage, so by default missingSettings also asks for the short-link host.
    UserDefaults::standard().registerDefaults({{sharing::keys::cloudAppLinkType, 2}});
}

QString CloudAppClient::keychainKey(const QString& email)
{
    // The key is the prefix followed by the e-mail as typed, so each e-mail has its own keychain
    // entry.
    return sharing::cloudAppKeychainPrefix + email;
}

Error CloudAppClient::serviceErrorForError(const Error& error)
{
    // An error already in the service domain passes through unchanged, so mapping twice gives the
    // same error.
    if (ServiceError::isServiceError(error))
        return error;
    // Anything not matched below, including every error outside the URL-loading domain, ends as
    // ServiceProblem.
    int code = ServiceError::ServiceProblem;
    if (error.domain == ServiceError::urlLoadingDomain) {
        // A cancelled authentication is reported as a failed sign-in (code 1), not as a general
        // service problem.
        if (error.code == ServiceError::UserCancelledAuthentication)
            code = ServiceError::AuthenticationFailed;
        else if (error.code == ServiceError::CannotFindHost ||
                 error.code == ServiceError::NotConnectedToInternet)
            code = ServiceError::NoInternetConnection;
    }
    return ServiceError::make(code, kName);
}

QStringList CloudAppClient::missingSettings() const
{
    // The API host is needed for every link type; emptySettings keeps only the keys whose values
    // are empty, so a fully set up service returns an empty list.
    QStringList needed{sharing::keys::cloudAppApiHost};
    // The service's own page and the file itself are links CloudApp hands back.
    if (UserDefaults::standard().integerValue(sharing::keys::cloudAppLinkType) ==
        qint64(LinkType::SharePage))
        needed << sharing::keys::shortLinkHost;
    return sharing::emptySettings(needed);
}

bool CloudAppClient::isLinked()
{
    const QString email = storedEmail();
    // Both parts are needed: an e-mail with no password in the keychain, or a keychain read that
    // returns nothing, counts as signed out. The keychain is queried on each call.
    return !email.isEmpty() && Keychain::shared().string(keychainKey(email)).has_value();
}

std::optional<QString> CloudAppClient::user() const
{
    return UserDefaults::standard().stringValue(sharing::keys::cloudUserName);
}

void CloudAppClient::revoke()
{
    const QString email = storedEmail();
    // With no stored e-mail there is no keychain key to build, so only the defaults are cleared.
    if (!email.isEmpty()) {
        // A failed removal is only logged; the stored name and e-mail are still cleared and the
        // sign-out is still posted.
        if (std::optional<Error> error = Keychain::shared().remove(keychainKey(email)))
            Log::warning(sharing::logCategory,
                         QStringLiteral("Could not remove the CloudApp password: %1")
                             .arg(error->description));
    }
    UserDefaults::standard().remove(sharing::keys::cloudUserName);
    UserDefaults::standard().remove(sharing::keys::cloudAppEmail);
    postSignedOut();
}

void CloudAppClient::uploadFile(const QString& filePath, const Document* document,
                                UploadCompletion completion)
{
    // When not signed in, this returns without calling `completion`.
    if (!isLinked())
        return;
    // The completion goes with the upload, so the link reaches the caller without passing back
    // through this client.
    addUpload(CloudAppUpload::uploadFile(filePath, document, std::move(completion)));
}

void CloudAppClient::authenticateWithEmail(const QString& email, const QString& password,
                                           SignInCompletion completion)
{
    // A false result means a sign-in is already running; this request is dropped and its
    // completion is never called.
    if (!beginSignIn(std::move(completion)))
        return;
    // Each sign-in gets a fresh engine, and the configuration check below runs on that new engine.
    m_engine = std::make_unique<CloudAppEngine>();
    if (!m_engine->isConfigured()) {
        // Every exit calls endSignIn before completeSignIn, so a completion may start another
        // sign-in at once.
        endSignIn();
        completeSignIn(ServiceError::make(ServiceError::ServiceProblem, kName,
                                          QStringLiteral("CloudApp is not configured: the service "
                                                         "host is not set.")));
        return;
    }
    // The e-mail is stored before the password is written and removed again if the write fails, so
    // this path never leaves an e-mail without a password.
    UserDefaults::standard().setValue(sharing::keys::cloudAppEmail, email);
    if (std::optional<Error> error = Keychain::shared().setString(keychainKey(email), password)) {
        // Never kept anywhere else: without the keyring there is no sign-in.
        UserDefaults::standard().remove(sharing::keys::cloudAppEmail);
        endSignIn();
        completeSignIn(ServiceError::make(ServiceError::ServiceProblem, kName, error->description));
        return;
    }
    // The engine receives the password directly; the keychain copy is what isLinked checks later.
    m_engine->setCredentials(email, password);
    m_engine->loadAccountInfo(
        [this](const std::optional<QString>& account, const std::optional<Error>& error) {
            accountInfoLoaded(account, error);
        });
}

void CloudAppClient::accountInfoLoaded(const std::optional<QString>& email,
                                       const std::optional<Error>& error)
{
    if (error) {
        Log::warning(sharing::logCategory,
                     QStringLiteral("requestDidFailWithError %1").arg(error->description));
        // A failed account lookup undoes the stored e-mail and password through revoke (which also
        // posts a sign-out), so a password that is turned down does not leave the client linked.
        revoke();
        endSignIn();
        completeSignIn(serviceErrorForError(*error));
        return;
    }
    Log::info(sharing::logCategory,
              QStringLiteral("accountInformationRetrievalSucceeded %1").arg(*email));
    // The e-mail CloudApp reports is what user() shows in the Services pane.
    UserDefaults::standard().setValue(sharing::keys::cloudUserName, *email);
    endSignIn();
    // The signed-in notice is posted only when completeSignIn returns true; the sign-in has
    // already been ended, so the completion can start another.
    if (completeSignIn(std::nullopt))
        postSignedIn();
}

} // namespace scrivlet
