// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/clients/UploadingClient.h"

#include <memory>

namespace scrivlet {

class CloudAppEngine;

// The CloudApp service: sign-in with e-mail and password (the e-mail under "kCloudAppEmailKey",
// the password in the keychain under "CloudApp/<e-mail>"), the account's e-mail as CloudApp
// reports it under "kCloudUsernameKey", uploads through CloudAppUpload. Service errors: a
// password turned down means the sign-in failed (code 1), no connection or an unknown host
// code 2, anything else code 3.
class CloudAppClient final : public UploadingClient {
public:
    static const ClientClass& classValues();
    static CloudAppClient& shared();
    static void registerDefaults();
    static Error serviceErrorForError(const Error& error);
    // The keychain key of the password for `email`.
    static QString keychainKey(const QString& email);

    const ClientClass& clientClass() const override { return classValues(); }
    QStringList missingSettings() const override;
    // An e-mail is stored and the keychain holds a password for it (asked each time).
    bool isLinked() override;
    std::optional<QString> user() const override;
    void revoke() override;
    void uploadFile(const QString& filePath, const Document* document,
                    UploadCompletion completion) override;

    // Signs in; while a sign-in runs, a new request is dropped without a call.
    void authenticateWithEmail(const QString& email, const QString& password,
                               SignInCompletion completion);

private:
    CloudAppClient();
    void accountInfoLoaded(const std::optional<QString>& email, const std::optional<Error>& error);

    std::unique_ptr<CloudAppEngine> m_engine;
};

} // namespace scrivlet
