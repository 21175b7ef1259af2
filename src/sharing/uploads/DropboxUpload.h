// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/uploads/Upload.h"

namespace scrivlet {

class DropboxRequests;

// An upload into the application's Dropbox folder, then its shared link: as Dropbox gives it
// (link type 0), the file itself on the direct-content host (1), or a share page (2), handed back
// long for the upload service to shorten. The file name reported is the one Dropbox stored the file
// under ("Shot (1).png" when the name was taken).
class DropboxUpload final : public Upload {
public:
    ~DropboxUpload() override;

    // Starts the upload of the file at `filePath`.
    static std::unique_ptr<DropboxUpload>
    uploadFile(const QString& filePath, const Document* document, UploadCompletion completion);

private:
    DropboxUpload(const Document* document, UploadCompletion completion);
    void start(const QString& filePath);
    void uploaded(const QString& path);
    void linkLoaded(const QString& link, const QString& path);
    void uploadFailed(const Error& error);
    void linkFailed(const Error& error);

    std::unique_ptr<DropboxRequests> m_restClient;
};

} // namespace scrivlet
