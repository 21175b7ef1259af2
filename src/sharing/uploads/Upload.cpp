// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/Upload.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/clients/UploadingClient.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace scrivlet {

// Reads the scale factor once here, from the document's picture and the auto-scaling setting, so
// later changes to that setting leave this upload's scale as it was.
Upload::Upload(UploadingClient& client, ServiceType serviceType, qint64 linkType,
               const Document* document, UploadCompletion completion)
    : m_client(client), m_serviceType(serviceType), m_linkType(linkType),
      m_scaleFactor(scaleFactorFor(document)), m_completion(std::move(completion))
{
}

Upload::~Upload() = default;

QString Upload::shortLinkBase()
{
    const QString host = sharing::setting(sharing::keys::shortLinkHost);
    return host.isEmpty() ? QString() : QStringLiteral("https://") + host;
}

double Upload::scaleFactorFor(const Document* document)
{
    // No document, no picture, or the setting off each give 1.0. With the setting on, a 144 PPI
    // picture gives 144 / 72 = 2.0.
    if (!document || !document->image() ||
        !UserDefaults::standard().boolValue(scrivlet::keys::disableAutoScaling))
        return 1.0;
    return document->image()->PPI() / 72.0;
}

void Upload::sendFile(const QString& filePath,
                      const std::function<void(const QByteArray&, const QString&)>& send,
                      std::function<void(const Error&)> failed)
{
    QFile file(filePath);
    // When the file cannot be opened, `send` is never called and only `failed` hears of it.
    if (!file.open(QIODevice::ReadOnly)) {
        const Error error = ServiceError::urlLoadingError(
            ServiceError::Unknown, QStringLiteral("The exported file could not be read."));
        // The error goes through later(), so `failed` runs after sendFile has returned. It is
        // dropped if the upload is gone by then.
        later([failed = std::move(failed), error] { failed(error); });
        return;
    }
    // The whole file is read into memory. Only the last part of the path is passed as the name, so
    // "/a/b/shot.png" gives "shot.png".
    send(file.readAll(), QFileInfo(filePath).fileName());
}

void Upload::later(std::function<void()> work)
{
    // m_context is the timer's context object. Destroying this upload destroys it too, and Qt then
    // drops work that has not run yet.
    QTimer::singleShot(0, &m_context, std::move(work));
}

void Upload::complete(const QString& link, const QString& fileName,
                      const std::optional<Error>& error)
{
    if (!m_completion)
        return;
    // The completion is moved out and cleared before it runs. Any later call to complete,
    // including one made from inside the completion, finds it empty and returns, so each upload
    // reports at most once.
    UploadCompletion completion = std::move(m_completion);
    m_completion = nullptr;
    completion(link, fileName, error);
}

void Upload::uploadCompletedWithLink(const QString& link, const QString& fileName)
{
    complete(link, fileName, std::nullopt);
    // The completion hears of the result before the client is asked to remove this upload.
    m_client.removeUpload(this);
}

void Upload::failWithServiceError(const Error& serviceError, bool revokeOnAuthFailure)
{
    complete(QString(), QString(), serviceError);
    m_client.removeUpload(this);
    // Revokes only when the caller asks for it and the error's code is 1. Any other code just ends
    // the upload.
    if (revokeOnAuthFailure && serviceError.code == 1)
        m_client.revoke();
}

} // namespace scrivlet
