// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace scrivlet {

class HttpClient;
class LoopbackRedirectReceiver;

// The program's link to a Dropbox account over Dropbox's HTTP API: the application key, the
// account's tokens, signing in and out.
//
// Signing in happens in the user's browser with OAuth 2 and PKCE, so the program needs no
// client secret: the authorize page gets a hash of a random verifier, Dropbox sends the browser
// back to a listener on this machine (LoopbackRedirectReceiver) with a code, and the code and the
// verifier are exchanged for an access token (short-lived) and a refresh token. A sign-in left
// unfinished ends with an error after ten minutes, so a new one can start.
//
// The tokens live in the keychain under "Dropbox/<application key>", nowhere else. Requests get
// a fresh access token through authorize(), which refreshes an expired one first.
//
// Hosts and the key are settings, read at each sign-in and request. Main thread only.
class DropboxSession {
public:
    // Called on every change of the sign-in state: with an error when the sign-in failed, with
    // nothing when it went on (the account may now be linked).
    using StateObserver = std::function<void(const std::optional<Error>& error)>;
    using TokenCompletion = std::function<void(const std::optional<QString>& accessToken,
                                               const std::optional<Error>& error)>;

    static inline const QString errorDomain = QStringLiteral("DropboxAuth");
    enum class ErrorCode : int {
        NotConfigured = 1,
        BrowserUnavailable = 2,
        NotFinished = 3,
        Refused = 4,
        BadReply = 5,
        NotLinked = 6,
    };

    DropboxSession();
    ~DropboxSession();
    DropboxSession(const DropboxSession&) = delete;
    DropboxSession& operator=(const DropboxSession&) = delete;

    // The shared connection the client and the uploads use.
    static DropboxSession& shared();

    // The settings every sign-in and request needs: the application key and the three API hosts.
    static QStringList requiredSettings();
    // Every required setting is set.
    bool isConfigured() const;
    // Tokens for an account are stored.
    bool isLinked();
    // Forgets the account: the stored tokens go.
    void unlinkAll();

    void setStateObserver(StateObserver observer) { m_observer = std::move(observer); }
    // Opens Dropbox's authorize page in the browser and waits for its return.
    void startBrowserSignIn();
    bool isSigningIn() const { return m_receiver != nullptr; }

    // A usable access token, refreshed first when it has run out (or when `forceRefresh`).
    void authorize(TokenCompletion completion, bool forceRefresh = false);

    // How long an unfinished sign-in waits; tests shorten it.
    void setSignInTimeLimitForTesting(int milliseconds) { m_timeLimitMs = milliseconds; }
    // Drops the tokens read from the keychain, so the next use reads it again.
    void forgetCachedTokensForTesting() { m_tokensLoaded = false; }

private:
    struct Tokens {
        QString accessToken;
        QString refreshToken;
        QDateTime expiresAt;
    };

    const std::optional<Tokens>& tokens();
    void storeTokens(const Tokens& tokens);
    QString keychainKey() const;
    void redirected(const QString& state, const QString& verifier, const QString& redirectUri,
                    const std::optional<QUrlQuery>& query);
    void requestTokens(const std::vector<std::pair<QString, QString>>& form,
                       std::function<void(const std::optional<Error>&)> done);
    void signInEnded(const std::optional<Error>& error);

    StateObserver m_observer;
    std::unique_ptr<LoopbackRedirectReceiver> m_receiver;
    // Where the running sign-in's browser comes back to.
    QString m_redirectUri;
    std::unique_ptr<HttpClient> m_tokenClient;
    std::vector<TokenCompletion> m_refreshWaiters;
    // The keychain is read once; later reads use this copy.
    bool m_tokensLoaded = false;
    std::optional<Tokens> m_tokens;
    int m_timeLimitMs;
};

} // namespace scrivlet
