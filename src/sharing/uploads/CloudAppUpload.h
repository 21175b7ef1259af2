// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"
#include "sharing/uploads/Upload.h"

#include <optional>

namespace scrivlet {

class CloudAppEngine;
struct CloudAppItem;

// An upload to CloudApp with the stored e-mail and the keychain's password. The link is the
// item's page (link type 0), the file itself (1), or a share page made from the file's address
// (2), handed back long for the upload service to shorten; the file name is the one CloudApp
// reports.
class CloudAppUpload final : public Upload {
public:
    ~CloudAppUpload() override;

    static std::unique_ptr<CloudAppUpload>
    uploadFile(const QString& filePath, const Document* document, UploadCompletion completion);

private:
    CloudAppUpload(const Document* document, UploadCompletion completion);
    void start(const QString& filePath);
    void itemUploaded(const CloudAppItem& item);
    void requestFailed(const Error& error);

    std::unique_ptr<CloudAppEngine> m_engine;
    // Why the password could not be read, when the keyring failed: the upload is not sent.
    std::optional<Error> m_keychainError;
};

} // namespace scrivlet
