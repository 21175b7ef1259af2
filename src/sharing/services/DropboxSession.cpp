// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/services/DropboxSession.h"

#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/keychain/Keychain.h"
#include "platform/services/net/HttpClient.h"
#include "platform/services/net/LoopbackRedirectReceiver.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

namespace scrivlet {

namespace {

using Code = DropboxSession::ErrorCode;

// Errors of the sign-in itself, in errorDomain with the ErrorCode as number. Request failures use
// ServiceError's domains instead.
Error authError(Code code, const QString& description)
{
    return Error{DropboxSession::errorDomain, int(code), description};
}

// URL-safe base64 without padding, as PKCE requires: 32 bytes give 43 characters.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// 32 random bytes, URL-safe: the PKCE verifier (43 characters) and the state use this.
QString randomToken()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // Fills eight 32-bit words, which is the whole 32-byte buffer, from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 8);
    return base64Url(bytes);
}

QString challengeFor(const QString& verifier)
{
    // The S256 challenge is the SHA-256 of the verifier's text in base64url. Dropbox later checks
    // the verifier sent with the code against it.
    return base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
}

// The path the loopback listener waits on. It is part of the redirect URI sent both to the
// authorize page and with the code exchange.
const QString kRedirectPath = QStringLiteral("/dropbox-auth");
// Refreshed this long before the stated end, so a request never starts with a dying token.
constexpr qint64 kExpiryMarginSecs = 60;

} // namespace

// Sign-ins wait the receiver's default time unless a test sets a shorter one.
DropboxSession::DropboxSession() : m_timeLimitMs(LoopbackRedirectReceiver::kDefaultTimeLimitMs) {}

DropboxSession::~DropboxSession() = default;

DropboxSession& DropboxSession::shared()
{
    // A function-local static, built on first use and shared by every caller of shared().
    static DropboxSession session;
    return session;
}

QStringList DropboxSession::requiredSettings()
{
    return {sharing::keys::dropboxAppKey, sharing::keys::dropboxAuthorizeHost,
            sharing::keys::dropboxApiHost, sharing::keys::dropboxContentHost};
}

bool DropboxSession::isConfigured() const
{
    // emptySettings lists the required keys that have no value, so configured means that list is
    // empty. The application secret is not among them.
    return sharing::emptySettings(requiredSettings()).isEmpty();
}

QString DropboxSession::keychainKey() const
{
    // Keyed by the application key, so changing that setting points at a different entry and the
    // old tokens are no longer seen.
    return sharing::dropboxKeychainPrefix + sharing::setting(sharing::keys::dropboxAppKey);
}

const std::optional<DropboxSession::Tokens>& DropboxSession::tokens()
{
    // The flag is set after a good read, by storeTokens and by unlinkAll, so the keychain is read
    // at most once until a test clears it.
    if (m_tokensLoaded)
        return m_tokens;
    m_tokens.reset();
    Error error;
    const std::optional<QString> stored = Keychain::shared().string(keychainKey(), &error);
    // A read error leaves m_tokensLoaded false, so the next call tries the keychain again. An
    // absent entry with no error code counts as read and stays absent.
    if (!stored && error.code != 0)
        Log::warning(
            sharing::logCategory,
            QStringLiteral("Could not read the Dropbox sign-in: %1").arg(error.description));
    else
        m_tokensLoaded = true;
    if (!stored)
        return m_tokens;
    // A stored value that is not a JSON object reads as empty fields, and so as no tokens.
    const QJsonObject json = QJsonDocument::fromJson(stored->toUtf8()).object();
    Tokens t{json.value(u"access_token").toString(), json.value(u"refresh_token").toString(),
             QDateTime::fromSecsSinceEpoch(qint64(json.value(u"expires_at").toDouble()))};
    // Either token is enough. An access token alone serves until it expires, and a refresh token
    // alone can get a new access token.
    if (!t.accessToken.isEmpty() || !t.refreshToken.isEmpty())
        m_tokens = t;
    return m_tokens;
}

void DropboxSession::storeTokens(const Tokens& t)
{
    const QJsonObject json{{"access_token", t.accessToken},
                           {"refresh_token", t.refreshToken},
                           {"expires_at", double(t.expiresAt.toSecsSinceEpoch())}};
    // A failed write is only logged. The tokens are still kept in memory, so this run stays signed
    // in.
    if (std::optional<Error> error = Keychain::shared().setString(
            keychainKey(), QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Compact))))
        Log::warning(
            sharing::logCategory,
            QStringLiteral("Could not store the Dropbox sign-in: %1").arg(error->description));
    m_tokens = t;
    m_tokensLoaded = true;
}

bool DropboxSession::isLinked()
{
    return isConfigured() && tokens().has_value();
}

void DropboxSession::unlinkAll()
{
    // The copy in memory is cleared even when the keychain removal fails, and it is marked loaded
    // so the old entry is not read back this run.
    if (std::optional<Error> error = Keychain::shared().remove(keychainKey()))
        Log::warning(
            sharing::logCategory,
            QStringLiteral("Could not remove the Dropbox sign-in: %1").arg(error->description));
    m_tokens.reset();
    m_tokensLoaded = true;
}

void DropboxSession::startBrowserSignIn()
{
    // Reported through the observer, like any other failed sign-in, instead of being returned.
    if (!isConfigured()) {
        signInEnded(ServiceError::make(ServiceError::ServiceProblem, QStringLiteral("Dropbox"),
                                       QStringLiteral("Dropbox is not configured: the application "
                                                      "key or a service host is not set.")));
        return;
    }
    // Both are new for each sign-in. The receiver's callback captures them, so a redirect is
    // checked against the values of the sign-in that opened the page.
    const QString state = randomToken();
    const QString verifier = randomToken();
    // The callback gets no query when the wait ends without a redirect, and redirected reports
    // that as NotFinished.
    m_receiver = std::make_unique<LoopbackRedirectReceiver>(
        kRedirectPath, QStringLiteral("Scrivlet is connected to Dropbox. You can close this tab."),
        [this, state, verifier](const std::optional<QUrlQuery>& query) {
            redirected(state, verifier, m_redirectUri, query);
        },
        m_timeLimitMs);
    // Read after the receiver is built, because the address it listens on is known only then. The
    // callback reads this member when it fires.
    m_redirectUri = m_receiver->redirectUri();
    if (!m_receiver->isListening()) {
        signInEnded(authError(Code::BrowserUnavailable,
                              QStringLiteral("Could not wait for the browser's answer.")));
        return;
    }

    QUrl authorize;
    authorize.setScheme(QStringLiteral("https"));
    authorize.setHost(sharing::setting(sharing::keys::dropboxAuthorizeHost));
    authorize.setPath(QStringLiteral("/oauth2/authorize"));
    // token_access_type=offline asks for a refresh token alongside the access token.
    authorize.setQuery(
        HttpRequest::encodeForm({
            {QStringLiteral("client_id"), sharing::setting(sharing::keys::dropboxAppKey)},
            {QStringLiteral("response_type"), QStringLiteral("code")},
            {QStringLiteral("token_access_type"), QStringLiteral("offline")},
            {QStringLiteral("code_challenge"), challengeFor(verifier)},
            {QStringLiteral("code_challenge_method"), QStringLiteral("S256")},
            {QStringLiteral("state"), state},
            {QStringLiteral("redirect_uri"), m_redirectUri},
        }),
        QUrl::StrictMode);
    // On failure, signInEnded releases the receiver, so isSigningIn turns false again.
    if (!LinkOpener::openWebLink(authorize))
        signInEnded(authError(Code::BrowserUnavailable,
                              QStringLiteral("The browser could not be opened for the Dropbox "
                                             "sign-in.")));
}

void DropboxSession::redirected(const QString& state, const QString& verifier,
                                const QString& redirectUri, const std::optional<QUrlQuery>& query)
{
    if (!query) {
        signInEnded(authError(Code::NotFinished,
                              QStringLiteral("The Dropbox sign-in was not finished in time.")));
        return;
    }
    // A different or missing state means the redirect did not come from the page this sign-in
    // opened, and no code is exchanged.
    if (query->queryItemValue(QStringLiteral("state")) != state) {
        signInEnded(authError(
            Code::Refused, QStringLiteral("The Dropbox sign-in came back from an unknown page.")));
        return;
    }
    const QString code = query->queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    // An empty code, as when the user denies access, counts as refused.
    if (code.isEmpty()) {
        signInEnded(authError(Code::Refused, QStringLiteral("The Dropbox sign-in was cancelled.")));
        return;
    }
    // The exchange sends the same verifier and redirect URI as the authorize page, and Dropbox
    // compares them.
    requestTokens({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                   {QStringLiteral("code"), code},
                   {QStringLiteral("client_id"), sharing::setting(sharing::keys::dropboxAppKey)},
                   {QStringLiteral("code_verifier"), verifier},
                   {QStringLiteral("redirect_uri"), redirectUri}},
                  [this](const std::optional<Error>& error) { signInEnded(error); });
}

void DropboxSession::requestTokens(const std::vector<std::pair<QString, QString>>& form,
                                   std::function<void(const std::optional<Error>&)> done)
{
    // Copied so the secret can be appended without touching the caller's form.
    std::vector<std::pair<QString, QString>> fields = form;
    // A secret is sent only when one is configured; PKCE needs none.
    const QString secret = sharing::setting(sharing::keys::dropboxAppSecret);
    if (!secret.isEmpty())
        fields.emplace_back(QStringLiteral("client_secret"), secret);
    HttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/oauth2/token");
    request.header("Content-Type", "application/x-www-form-urlencoded");
    request.body = HttpRequest::encodeForm(fields).toLatin1();
    // A new client for each token request, so each exchange or refresh uses the API host as
    // currently set.
    m_tokenClient = std::make_unique<HttpClient>(
        QUrl(QStringLiteral("https://") + sharing::setting(sharing::keys::dropboxApiHost)));
    // Taken before sending, so the answer is merged with the refresh token that was current when
    // the request started.
    const QString previousRefresh = m_tokens ? m_tokens->refreshToken : QString();
    m_tokenClient->send(request, [this, previousRefresh, done](const HttpReply& reply) {
        if (!reply.ok()) {
            done(ServiceError::transportError(reply));
            return;
        }
        // A reply without a JSON body reads as an empty object, which ends in BadReply below.
        const QJsonObject json = reply.json ? reply.json->object() : QJsonObject();
        // expires_in defaults to 4 × 3600 = 14400 seconds when absent, so the token then counts as
        // valid until four hours after the reply.
        Tokens t{json.value(u"access_token").toString(), json.value(u"refresh_token").toString(),
                 QDateTime::currentDateTimeUtc().addSecs(
                     qint64(json.value(u"expires_in").toDouble(4 * 3600)))};
        // A refresh answers without a new refresh token; the old one stays good.
        if (t.refreshToken.isEmpty())
            t.refreshToken = previousRefresh;
        if (t.accessToken.isEmpty()) {
            done(authError(Code::BadReply, QStringLiteral("Dropbox answered without a token.")));
            return;
        }
        // Stored only once an access token is known. A reply without one leaves the old tokens
        // untouched.
        storeTokens(t);
        done(std::nullopt);
    });
}

void DropboxSession::signInEnded(const std::optional<Error>& error)
{
    // Dropped on a later turn: this may run inside the receiver's own call.
    if (m_receiver)
        QTimer::singleShot(0, [receiver = m_receiver.release()] { delete receiver; });
    // Called at every end, success included. Without an observer the outcome is dropped.
    if (m_observer)
        m_observer(error);
}

void DropboxSession::authorize(TokenCompletion completion, bool forceRefresh)
{
    const std::optional<Tokens>& current = tokens();
    // The same answer Dropbox gives a request without a valid token: the client signs out.
    const Error signedOut{ServiceError::httpStatusDomain, 401,
                          QStringLiteral("The Dropbox sign-in is missing or has run out.")};
    // No stored tokens and missing settings both give the 401 answer without a network call.
    if (!isConfigured() || !current) {
        completion(std::nullopt, signedOut);
        return;
    }
    // With expiresAt at 12:00:00, a call at 11:58:59 gets the cached token. A call at 11:59:30
    // gives 12:00:30, which is not before expiresAt, so it refreshes. An invalid time always
    // refreshes.
    const bool fresh = current->expiresAt.isValid() && QDateTime::currentDateTimeUtc().addSecs(
                                                           kExpiryMarginSecs) < current->expiresAt;
    if (!forceRefresh && fresh && !current->accessToken.isEmpty()) {
        completion(current->accessToken, std::nullopt);
        return;
    }
    // Without a refresh token, an expired access token cannot be renewed, so the account counts as
    // signed out.
    if (current->refreshToken.isEmpty()) {
        completion(std::nullopt, signedOut);
        return;
    }
    // Uploads that start together share one refresh.
    m_refreshWaiters.push_back(std::move(completion));
    // Only the first waiter sends the request. Later callers just queue and get the same answer.
    if (m_refreshWaiters.size() > 1)
        return;
    requestTokens({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                   {QStringLiteral("refresh_token"), current->refreshToken},
                   {QStringLiteral("client_id"), sharing::setting(sharing::keys::dropboxAppKey)}},
                  [this, signedOut](const std::optional<Error>& error) {
                      // Moved out and cleared before any waiter runs, so a waiter that calls
                      // authorize again starts a new refresh instead of joining the finished one.
                      std::vector<TokenCompletion> waiters = std::move(m_refreshWaiters);
                      m_refreshWaiters.clear();
                      // A refresh token Dropbox no longer takes means the account was unlinked.
                      const bool refused = error &&
                                           error->domain == ServiceError::httpStatusDomain &&
                                           (error->code == 400 || error->code == 401);
                      // On success each waiter gets the newly stored access token. A 400 or 401
                      // from the token request becomes the signed-out error, and other failures
                      // pass on as they are.
                      for (const TokenCompletion& waiter : waiters) {
                          if (error)
                              waiter(std::nullopt, refused ? signedOut : *error);
                          else
                              waiter(m_tokens->accessToken, std::nullopt);
                      }
                  });
}

} // namespace scrivlet
