// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/clients/DropboxClient.h"

#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/services/DropboxRequests.h"
#include "sharing/services/DropboxSession.h"
#include "sharing/uploads/DropboxUpload.h"

namespace scrivlet {

namespace {

const QString kName = QStringLiteral("Dropbox");

} // namespace

const ClientClass& DropboxClient::classValues()
{
    // The name map is keyed by LinkType value (0 ServicePage, 1 ActualImage, 2 SharePage); the
    // linkTypes vector only sets the pane's order.
    static const ClientClass values{
        ServiceType::Dropbox,
        kName,
        {LinkType::ServicePage, LinkType::SharePage, LinkType::ActualImage},
        sharing::keys::dropboxLinkType,
        {{0, QStringLiteral("Dropbox share page")},
         {1, QStringLiteral("Actual image")},
         {2, QStringLiteral("Scrivlet share page")}},
        QStringLiteral("Service Dropbox Left"),
        QStringLiteral("Service Dropbox Centered"),
        [] { return static_cast<Client*>(&DropboxClient::shared()); },
    };
    return values;
}

DropboxClient& DropboxClient::shared()
{
    static DropboxClient client;
    return client;
}

DropboxClient::DropboxClient()
{
    Log::info(sharing::logCategory,
              QStringLiteral("Dropbox SDK Version %1").arg(QStringLiteral("HTTP API v2")));
    // The constructor runs only inside shared(), so this observer is installed once, and every
    // session state change the session reports reaches stateChanged.
    DropboxSession::shared().setStateObserver(
        [this](const std::optional<Error>& error) { stateChanged(error); });
}

void DropboxClient::registerDefaults()
{
    // 2 is LinkType::SharePage, so by default the short-link host is among the needed settings.
    UserDefaults::standard().registerDefaults({{sharing::keys::dropboxLinkType, 2}});
}

Error DropboxClient::serviceErrorForError(const Error& error)
{
    if (ServiceError::isServiceError(error))
        return error;
    int code = ServiceError::ServiceProblem;
    // Only HTTP 401 counts as a failed sign-in. Unlike CloudApp, a host that cannot be found is
    // not mapped to NoInternetConnection here and becomes ServiceProblem.
    if (error.domain == ServiceError::httpStatusDomain && error.code == 401)
        code = ServiceError::AuthenticationFailed;
    else if (error.domain == ServiceError::urlLoadingDomain &&
             error.code == ServiceError::NotConnectedToInternet)
        code = ServiceError::NoInternetConnection;
    return ServiceError::make(code, kName);
}

QStringList DropboxClient::missingSettings() const
{
    // The session's own settings are always needed. ActualImage also needs the web and direct
    // hosts, SharePage needs the short-link host, and ServicePage needs nothing more.
    QStringList needed = DropboxSession::requiredSettings();
    // Only the link forms that are built here need hosts of their own.
    switch (UserDefaults::standard().integerValue(sharing::keys::dropboxLinkType)) {
    case qint64(LinkType::ActualImage):
        needed << sharing::keys::dropboxWebHost << sharing::keys::dropboxDirectHost;
        break;
    case qint64(LinkType::SharePage):
        needed << sharing::keys::shortLinkHost;
        break;
    default:
        break;
    }
    return sharing::emptySettings(needed);
}

bool DropboxClient::isLinked()
{
    return DropboxSession::shared().isLinked();
}

std::optional<QString> DropboxClient::user() const
{
    return UserDefaults::standard().stringValue(sharing::keys::dropboxUserName);
}

void DropboxClient::revoke()
{
    UserDefaults::standard().remove(sharing::keys::dropboxUserName);
    // The stored name is removed first, then the session is unlinked, then the sign-out is posted.
    DropboxSession::shared().unlinkAll();
    postSignedOut();
}

void DropboxClient::uploadFile(const QString& filePath, const Document* document,
                               UploadCompletion completion)
{
    // Not linked: returns without calling `completion`, the same test isLinked makes.
    if (!DropboxSession::shared().isLinked())
        return;
    addUpload(DropboxUpload::uploadFile(filePath, document, std::move(completion)));
}

void DropboxClient::authenticateCompletion(SignInCompletion completion)
{
    if (!beginSignIn(std::move(completion)))
        return;
    // Only the browser is opened here; the sign-in ends in stateChanged or accountInfoLoaded.
    DropboxSession::shared().startBrowserSignIn();
}

void DropboxClient::stateChanged(const std::optional<Error>& error)
{
    if (error) {
        // An error from the session ends the pending sign-in with the mapped service error.
        endSignIn();
        completeSignIn(serviceErrorForError(*error));
        return;
    }
    Log::info(sharing::logCategory, QStringLiteral("authHelperStateChangedNotification"));
    // Still unlinked: the sign-in goes on until a later change.
    if (!DropboxSession::shared().isLinked())
        return;
    // A new request object is made each time the session reports a linked state, and it replaces
    // any earlier one.
    m_restClient = std::make_unique<DropboxRequests>(DropboxSession::shared());
    m_restClient->loadAccountInfo(
        [this](const std::optional<QString>& name, const std::optional<Error>& failure) {
            accountInfoLoaded(name, failure);
        });
}

void DropboxClient::accountInfoLoaded(const std::optional<QString>& name,
                                      const std::optional<Error>& error)
{
    if (error) {
        // revoke clears the name, unlinks the session and posts a sign-out, so a failed lookup
        // leaves nothing linked.
        revoke();
        endSignIn();
        completeSignIn(serviceErrorForError(*error));
        return;
    }
    UserDefaults::standard().setValue(sharing::keys::dropboxUserName, *name);
    // The name is saved even when no sign-in is waiting, for example when the session becomes
    // linked on its own. Only a waiting sign-in is completed and followed by the signed-in notice.
    if (!hasPendingSignIn())
        return;
    // Ended first, so a completion may start another sign-in at once.
    endSignIn();
    completeSignIn(std::nullopt);
    postSignedIn();
}

} // namespace scrivlet
