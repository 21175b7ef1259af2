// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/clients/UploadingClient.h"

#include <memory>

namespace scrivlet {

class DropboxRequests;

// The Dropbox service: sign-in in the browser (DropboxSession), the account's name under
// "dropboxusername", uploads through DropboxUpload. Service errors: 401 means the sign-in failed
// (code 1), no Internet connection code 2, anything else code 3.
class DropboxClient final : public UploadingClient {
public:
    static const ClientClass& classValues();
    static DropboxClient& shared();
    static void registerDefaults();
    static Error serviceErrorForError(const Error& error);

    const ClientClass& clientClass() const override { return classValues(); }
    QStringList missingSettings() const override;
    bool isLinked() override;
    std::optional<QString> user() const override;
    void revoke() override;
    void uploadFile(const QString& filePath, const Document* document,
                    UploadCompletion completion) override;

    // Starts a browser sign-in; while one runs, a new request is dropped without a call.
    void authenticateCompletion(SignInCompletion completion);

private:
    DropboxClient();
    void stateChanged(const std::optional<Error>& error);
    void accountInfoLoaded(const std::optional<QString>& name, const std::optional<Error>& error);

    std::unique_ptr<DropboxRequests> m_restClient;
};

} // namespace scrivlet
