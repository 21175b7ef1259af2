// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/clients/OrveltClient.h"

#include "analytics/SegmentAnalytics.h"
#include "platform/base/concurrency/Clock.h"
#include "platform/base/core/Log.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keychain/Keychain.h"
#include "platform/services/net/HttpClient.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/uploads/OrveltUpload.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace scrivlet {

namespace {

const QString kName = QStringLiteral("Orvelt");

// The function-local static is empty until setLoginWindowFactory runs; while it is empty, every
// sign-in fails at once as cancelled.
OrveltClient::LoginWindowFactory& loginWindowFactory()
{
    static OrveltClient::LoginWindowFactory factory;
    return factory;
}

// Empty until setCookieRemover runs; revoke then skips the cookie step.
OrveltClient::CookieRemover& cookieRemover()
{
    static OrveltClient::CookieRemover remover;
    return remover;
}

// An empty string counts as absent, so a stored "" e-mail means no account and isLinked is false.
std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

Error couldNotParseToken()
{
    return Error(sharing::orveltLoginDomain, sharing::OrveltCouldNotParseToken,
                 QStringLiteral("Could not parse access token"));
}

// Says nothing about the stored token: the machine is offline, or the keyring did not answer.
bool leavesTheTokenInDoubt(const Error& error)
{
    return (error.domain == ServiceError::urlLoadingDomain &&
            error.code == ServiceError::NotConnectedToInternet) ||
           (error.domain == Keychain::errorDomain &&
            error.code == int(Keychain::ErrorCode::Unavailable));
}

} // namespace

const ClientClass& OrveltClient::classValues()
{
    // Orvelt offers one link type, ServicePage (0).
    static const ClientClass values{
        ServiceType::Orvelt,
        kName,
        {LinkType::ServicePage},
        sharing::keys::orveltLinkType,
        {{0, QStringLiteral("Orvelt link")}},
        QStringLiteral("Service Orvelt Left"),
        QStringLiteral("Service Orvelt Centered"),
        [] { return static_cast<Client*>(&OrveltClient::shared()); },
    };
    return values;
}

OrveltClient& OrveltClient::shared()
{
    static OrveltClient client;
    return client;
}

void OrveltClient::setLoginWindowFactory(LoginWindowFactory factory)
{
    loginWindowFactory() = std::move(factory);
}

void OrveltClient::setCookieRemover(CookieRemover remover)
{
    cookieRemover() = std::move(remover);
}

QUrl OrveltClient::startPageUrl(bool haveLoggedInBefore)
{
    // An empty host gives an empty QUrl rather than a URL with no host.
    const QString host = sharing::setting(sharing::keys::orveltStartPageHost);
    if (host.isEmpty())
        return QUrl();
    return QUrl(
        QStringLiteral("https://") + host +
        (haveLoggedInBefore ? QStringLiteral("/login?oauth") : QStringLiteral("/create?oauth")));
}

QString OrveltClient::accountKey(const QString& name)
{
    // Account fields are stored per auth host, for example host "h" and name "x" give "h.x", so
    // each auth host keeps its own account.
    return sharing::setting(sharing::keys::orveltAuthHost) + u'.' + name;
}

QStringList OrveltClient::missingSettings() const
{
    using namespace sharing::keys;
    // All five hosts are needed whatever the link type, since Orvelt has only one.
    return sharing::emptySettings(
        {orveltAuthHost, orveltApiHost, orveltStartPageHost, amazonS3Host, shortLinkHost});
}

std::optional<QString> OrveltClient::email() const
{
    return nonEmpty(
        UserDefaults::standard().stringValue(accountKey(sharing::keys::orveltAccountEmail)));
}

std::optional<QString> OrveltClient::user() const
{
    return email();
}

QString OrveltClient::keychainAccessTokenKey() const
{
    // For example, auth host "h" and e-mail "a" give "h.Orvelt/a". With no e-mail the key ends at
    // the slash, which is why isLinked checks email() before the token.
    return sharing::setting(sharing::keys::orveltAuthHost) + QStringLiteral(".Orvelt/") +
           email().value_or(QString());
}

std::optional<QString> OrveltClient::accessToken(Error* error) const
{
    // When `error` is given, a failed read is reported through it; uploadFile relies on an empty
    // domain meaning only that no token is stored.
    return Keychain::shared().string(keychainAccessTokenKey(), error);
}

bool OrveltClient::isLinked()
{
    // The keychain is read on every call, after the e-mail check.
    return email().has_value() && accessToken().has_value();
}

std::shared_ptr<HttpClient> OrveltClient::sessionManager() const
{
    // The last holder is often a request's own completion, which runs inside the client's
    // network code: the client goes on a later turn, never under its own feet.
    std::shared_ptr<HttpClient> client(
        new HttpClient(QUrl(QStringLiteral("https://") +
                            sharing::setting(sharing::keys::orveltApiHost) + u'/')),
        [](HttpClient* gone) {
            // Without an application object no later turn will come, so the client is deleted at
            // once.
            if (QCoreApplication* app = QCoreApplication::instance())
                QTimer::singleShot(0, app, [gone] { delete gone; });
            else
                delete gone;
        });
    // The token is read once, when the client is made; a missing token gives an empty bearer
    // token.
    client->setBearerToken(accessToken().value_or(QString()));
    client->setExpectsJsonReply(true);
    return client;
}

void OrveltClient::authenticateWithCompletion(SignInCompletion completion)
{
    if (!loginWindowFactory()) {
        Log::warning(sharing::logCategory,
                     QStringLiteral("Orvelt cannot be signed in to: this program has no sign-in "
                                    "window"));
        if (completion)
            completion(Error(sharing::orveltLoginDomain, sharing::OrveltLoginCanceled,
                             QStringLiteral("Login canceled")));
        return;
    }
    // Shared, so that after the first report every copy of the callback sees the emptied
    // completion.
    auto pending = std::make_shared<SignInCompletion>(std::move(completion));
    // Replacing the controller first closes the earlier window, whose report then reaches no
    // one: its sign-in was given up for this one.
    m_loginWindowController.reset();
    // m_releasesAtQuit makes this connect only once per client. m_context is the receiver, so the
    // connection ends with the client.
    if (QCoreApplication* app = QCoreApplication::instance(); app && !m_releasesAtQuit) {
        // The window's web page must go before the web engine's profile, which goes with the
        // application object; this client lives on until the program's statics go, after it.
        m_releasesAtQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, &m_context,
                         [this] { m_loginWindowController.reset(); });
    }
    // The callback needs its own window, but that window exists only once the factory returns. A
    // shared slot is therefore filled afterwards, and the QPointer reads null once the window is
    // gone.
    auto controller = std::make_shared<QPointer<QObject>>();
    m_loginWindowController = loginWindowFactory()([this, controller, pending](const Login& login) {
        loginReported(controller->data(), login, pending);
    });
    *controller = m_loginWindowController.get();
}

void OrveltClient::loginReported(QObject* controller, const Login& login,
                                 const std::shared_ptr<SignInCompletion>& completion)
{
    std::optional<Error> error = login.error;
    // A token is saved only when there is no error, and only when both the token and the e-mail
    // are non-empty.
    if (!error && login.token) {
        // Without an e-mail the token would be stored under another account's key, or under
        // none, while the user seems signed in.
        if (!nonEmpty(login.token) || !nonEmpty(login.email))
            error = couldNotParseToken();
        else
            error = saveAccessToken(*login.token, login.firstName, login.lastName, login.email,
                                    login.userId);
    }
    if (*completion) {
        // The caller hears the first outcome only; a window may report again (a token after a
        // failed one, a cancel after a failure).
        SignInCompletion call = std::move(*completion);
        *completion = nullptr;
        // The window is held weakly, so the delayed release below can tell whether it is already
        // gone.
        const QPointer<QObject> current(controller);
        // The window is released after kLoginReleaseDelayMs rather than here, inside its own
        // report. m_context owns the timer, so the release never runs once the client is gone.
        Clock::shared().callLater(
            Clock::Duration(kLoginReleaseDelayMs), &m_context, [this, current] {
                // Only the window of this sign-in: a newer sign-in keeps its own.
                if (current && m_loginWindowController.get() == current.data())
                    m_loginWindowController.reset();
            });
        // The caller is answered last, after its slot has been emptied, so a sign-in started from
        // the completion gets its own window, and the release check above leaves that window
        // alone.
        call(error);
    }
}

std::optional<Error> OrveltClient::saveAccessToken(const QString& token,
                                                   const std::optional<QString>& firstName,
                                                   const std::optional<QString>& lastName,
                                                   const std::optional<QString>& email,
                                                   const std::optional<QString>& userId)
{
    using namespace sharing::keys;
    UserDefaults& defaults = UserDefaults::standard();
    // Only fields that are present are written; an absent one keeps whatever was stored before
    // under that key.
    const std::pair<QString, std::optional<QString>> fields[] = {
        {orveltAccountFirstName, firstName},
        {orveltAccountLastName, lastName},
        {orveltAccountEmail, email},
        {orveltAccountUserId, userId}};
    for (const auto& [name, value] : fields) {
        if (value)
            defaults.setValue(accountKey(name), *value);
    }
    // The user is identified to analytics only when at least an e-mail or a user id came back.
    if (email || userId)
        SegmentAnalytics::sharedInstance().identifyWithEmail(email, userId);
    // The fields, including the e-mail, are stored before the token. If the keychain write fails
    // they stay, but with no token isLinked stays false.
    if (std::optional<Error> error =
            Keychain::shared().setString(keychainAccessTokenKey(), token)) {
        Log::warning(
            sharing::logCategory,
            QStringLiteral("The Orvelt sign-in could not be kept: %1").arg(error->description));
        return error;
    }
    // The signed-in notice is posted here, before loginReported calls the caller's completion.
    NotificationCenter::defaultCenter().post(sharing::notifications::serviceDidSignIn);
    return std::nullopt;
}

void OrveltClient::revoke()
{
    // The key is built from the e-mail that is still stored, so the token must be removed before
    // the e-mail below; in the other order the key would lose its e-mail.
    if (std::optional<Error> error = Keychain::shared().remove(keychainAccessTokenKey()))
        Log::warning(
            sharing::logCategory,
            QStringLiteral("Could not remove the Orvelt token: %1").arg(error->description));
    // The names and the user id stay; without the e-mail the account is signed out.
    UserDefaults::standard().remove(accountKey(sharing::keys::orveltAccountEmail));
    // The auth cookie is cleared for the login page URL, and only when a remover was set.
    if (cookieRemover())
        cookieRemover()(sharing::orveltAuthCookie, startPageUrl(true));
    NotificationCenter::defaultCenter().post(sharing::notifications::serviceDidSignOut);
}

void OrveltClient::uploadFile(const QString& filePath, const Document* document,
                              UploadCompletion completion)
{
    // With no e-mail, this returns without calling `completion`.
    if (!email())
        return;
    Error keychainError;
    if (!accessToken(&keychainError)) {
        // An empty domain means the token is simply absent: this returns silently, as the other
        // clients do when not signed in.
        if (keychainError.domain.isEmpty())
            return;
        // The keyring did not answer: the token may well be there, so nothing is sent and the
        // account stays.
        Log::warning(sharing::logCategory,
                     QStringLiteral("[FAIL]: the Orvelt token could not be read: %1")
                         .arg(keychainError.description));
        // The error is delivered on a later turn, so `completion` never runs inside uploadFile; it
        // is tied to m_context, so it never runs once the client is gone.
        QTimer::singleShot(0, &m_context, [completion = std::move(completion), keychainError] {
            completion(QString(), QString(), keychainError);
        });
        return;
    }
    // Each running upload is listed in m_uploads until either branch calls `finished`, which
    // removes it by equality.
    Disposable running;
    m_uploads.push_back(running);
    auto finished = [this, running] {
        std::erase_if(m_uploads, [&running](const Disposable& d) { return d == running; });
    };
    // Shared because the success branch and the failure branch each need the same completion.
    auto done = std::make_shared<UploadCompletion>(std::move(completion));
    OrveltUpload::uploadDocument(document, filePath, sessionManager())
        .deliverOnMainThread()
        .subscribe(
            Observer<OrveltUpload::Result>{[done, finished](const OrveltUpload::Result& result) {
                                               // The upload is unlisted before the caller hears of
                                               // it, so a new upload started from the completion
                                               // finds this one already gone.
                                               finished();
                                               (*done)(result.link, result.fileName, std::nullopt);
                                           },
                                           [this, done, finished](const Error& error) {
                                               finished();
                                               // uploadFailed runs before the completion, so for
                                               // most errors the caller sees the client already
                                               // signed out.
                                               uploadFailed(error);
                                               (*done)(QString(), QString(), error);
                                           },
                                           {}},
            running);
}

void OrveltClient::uploadFailed(const Error& error)
{
    Log::warning(sharing::logCategory, QStringLiteral("[FAIL]: Orvelt upload: %1 %2 %3")
                                           .arg(error.domain)
                                           .arg(error.code)
                                           .arg(error.description));
    if (leavesTheTokenInDoubt(error))
        return;
    // Any other failure, such as a rejected token or a server error, signs out: the token is
    // removed, the e-mail cleared, the cookie dropped and the sign-out posted.
    revoke();
}

} // namespace scrivlet
