// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/clients/Client.h"

#include <QObject>

#include <memory>
#include <vector>

namespace scrivlet {

// What the Dropbox and CloudApp clients share: the set of running uploads, which the client owns
// until each one asks to leave, and the one sign-in that may run at a time with its pending
// completion.
class UploadingClient : public Client {
public:
    using SignInCompletion = std::function<void(const std::optional<Error>& error)>;

    ~UploadingClient() override;

    void removeUpload(Upload* upload) override;
    void addUpload(std::unique_ptr<Upload> upload);
    size_t uploadCount() const { return m_uploads.size(); }

    // Whether a sign-in is running.
    bool isAuthenticating() const { return m_signIn == SignIn::Running; }

protected:
    enum class SignIn { Idle, Running };

    // Starts a sign-in with `completion` pending; false (completion dropped) while one runs.
    bool beginSignIn(SignInCompletion completion);
    // Marks the sign-in ended.
    void endSignIn() { m_signIn = SignIn::Idle; }
    // Calls the pending completion, if any, once, and drops it.
    bool completeSignIn(const std::optional<Error>& error);
    bool hasPendingSignIn() const { return static_cast<bool>(m_signInCompletion); }
    void postSignedIn() const;
    void postSignedOut() const;

private:
    std::vector<std::unique_ptr<Upload>> m_uploads;
    SignIn m_signIn = SignIn::Idle;
    SignInCompletion m_signInCompletion;
    // Owns the queued removals, so none runs after the client has gone.
    QObject m_context;
};

} // namespace scrivlet
