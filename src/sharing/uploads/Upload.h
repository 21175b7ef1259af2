// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sharing/clients/Client.h"

#include <QObject>
#include <QString>

#include <memory>

namespace scrivlet {

class LinkShortener;
class UploadingClient;

// One running upload of an exported document to a service. It sends the file, forms the link of
// the kind the user chose (the service's page, the file itself, or a shortened Scrivlet share
// page), records the finished upload in the recent uploads, reports to its completion exactly
// once, and asks its client to let it go.
//
// The link type and the scale are read when the upload starts; later changes of the settings do
// not reach a running upload. Main thread only.
class Upload {
public:
    virtual ~Upload();
    Upload(const Upload&) = delete;
    Upload& operator=(const Upload&) = delete;

    ServiceType serviceType() const { return m_serviceType; }
    qint64 linkType() const { return m_linkType; }
    // 1, or the picture's pixels per inch over 72 when "kDisableAutoScalingKey" is on.
    double scaleFactor() const { return m_scaleFactor; }

    // Shortens `link`; `completion` gets the short link or, when shortening fails, `link`.
    void getShortVornLink(const QString& link, std::function<void(const QString&)> completion);

    // "https://<short-link host>", or empty when the host is not set.
    static QString shortLinkBase();
    static double scaleFactorFor(const Document* document);

protected:
    Upload(UploadingClient& client, ServiceType serviceType, qint64 linkType,
           const Document* document, UploadCompletion completion);

    // The common end of a successful upload; a link that is not one to hand out (ServiceLink), or
    // a record the recent uploads could not keep, ends it as a service problem instead.
    void uploadCompletedWithLink(const QString& link, const QString& fileName);
    // The end of a failed one: the completion gets the service error, the client lets the upload
    // go, and an authentication failure signs the user out when `revokeOnAuthFailure`.
    void failWithServiceError(const Error& serviceError, bool revokeOnAuthFailure);
    // Reads the exported file and hands its bytes and name to `send`; a file that cannot be
    // read goes to `failed` on the next turn, like a failure of the service.
    void sendFile(const QString& filePath,
                  const std::function<void(const QByteArray& data, const QString& fileName)>& send,
                  std::function<void(const Error& error)> failed);

    UploadingClient& client() { return m_client; }
    // Runs `work` on the next turn of the event loop, unless the upload is gone by then.
    void later(std::function<void()> work);

private:
    void complete(const QString& link, const QString& fileName, const std::optional<Error>& error);

    UploadingClient& m_client;
    ServiceType m_serviceType;
    qint64 m_linkType;
    double m_scaleFactor;
    UploadCompletion m_completion;
    std::unique_ptr<LinkShortener> m_shortener;
    QObject m_context;
};

} // namespace scrivlet
