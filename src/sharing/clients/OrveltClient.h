// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Disposable.h"
#include "sharing/clients/Client.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class HttpClient;

// The maker's own service. The user signs in on the service's web page in a window of ours,
// which hands the access token over in the page title and the profile in the page's storage;
// the token lives in the keychain under "<auth host>.Orvelt/<e-mail>", the profile in settings
// under "<auth host>.OrveltAccount…". Uploads run OrveltUpload and make no Upload object; their
// errors reach the caller as they are, not as service errors.
//
// An upload error signs the user out, except when it says nothing about the token: no Internet
// connection, or a keyring that could not be read (the token is then still there).
//
// The sign-in window lives in the user-interface part of the sharing layer and is made through
// the factory installed there, so this client stays free of widgets.
//
// Main thread only.
class OrveltClient final : public Client {
public:
    // What a sign-in window reports: a token and the profile, or an error.
    struct Login {
        std::optional<QString> token;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> email;
        std::optional<QString> userId;
        std::optional<Error> error;
    };
    using LoginCompletion = std::function<void(const Login& login)>;
    // Makes and shows the window of one sign-in, which reports to the completion. The client
    // keeps it until 2 seconds after its first report, until the next sign-in replaces it, or
    // until the application quits.
    using LoginWindowFactory = std::function<std::unique_ptr<QObject>(LoginCompletion completion)>;
    using SignInCompletion = std::function<void(const std::optional<Error>& error)>;
    // Forgets the cookies named `name` that the sign-in pages at `url` set.
    using CookieRemover = std::function<void(const QString& name, const QUrl& url)>;

    static constexpr int kLoginReleaseDelayMs = 2000;

    static const ClientClass& classValues();
    static OrveltClient& shared();
    static void setLoginWindowFactory(LoginWindowFactory factory);
    static void setCookieRemover(CookieRemover remover);

    // The sign-in pages: "/login?oauth" for a user who signed in before, else "/create?oauth";
    // empty when the start-page host is not set.
    static QUrl startPageUrl(bool haveLoggedInBefore);
    // The settings key `name` behind the auth host ("<auth host>.<name>").
    static QString accountKey(const QString& name);

    const ClientClass& clientClass() const override { return classValues(); }
    QStringList missingSettings() const override;
    // The keychain holds a token for the stored e-mail.
    bool isLinked() override;
    // The stored e-mail.
    std::optional<QString> user() const override;
    void revoke() override;
    void uploadFile(const QString& filePath, const Document* document,
                    UploadCompletion completion) override;
    // Orvelt uploads are not Upload objects.
    void removeUpload(Upload*) override {}

    std::optional<QString> email() const;
    QString keychainAccessTokenKey() const;
    // The stored token; none when there is none or the keyring could not be read (then `error`
    // says why).
    std::optional<QString> accessToken(Error* error = nullptr) const;

    // Opens a new sign-in window (replacing any earlier one); `completion` (may be empty) runs
    // once, with the first outcome the window reports.
    void authenticateWithCompletion(SignInCompletion completion);
    // Stores the account; an error when the keyring refused the token.
    std::optional<Error> saveAccessToken(const QString& token,
                                         const std::optional<QString>& firstName,
                                         const std::optional<QString>& lastName,
                                         const std::optional<QString>& email,
                                         const std::optional<QString>& userId);
    // A new API client carrying the current token.
    std::shared_ptr<HttpClient> sessionManager() const;

    // The window of the running sign-in, if any.
    QObject* loginWindowController() const { return m_loginWindowController.get(); }
    size_t runningUploads() const { return m_uploads.size(); }

private:
    OrveltClient() = default;
    void loginReported(QObject* controller, const Login& login,
                       const std::shared_ptr<SignInCompletion>& completion);
    void uploadFailed(const Error& error);

    std::unique_ptr<QObject> m_loginWindowController;
    std::vector<Disposable> m_uploads;
    // Owns the delayed releases, so none runs after the client has gone.
    QObject m_context;
    bool m_releasesAtQuit = false;
};

} // namespace scrivlet
