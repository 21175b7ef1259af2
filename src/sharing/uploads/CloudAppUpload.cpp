// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/CloudAppUpload.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/SegmentAnalytics.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keychain/Keychain.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/services/CloudAppEngine.h"
#include "sharing/uploads/LinkForms.h"

namespace scrivlet {

// The link type is read from the defaults once, at construction, and holds for the whole upload;
// each upload gets its own engine.
CloudAppUpload::CloudAppUpload(const Document* document, UploadCompletion completion)
    : Upload(CloudAppClient::shared(), ServiceType::CloudApp,
             UserDefaults::standard().integerValue(sharing::keys::cloudAppLinkType), document,
             std::move(completion)),
      m_engine(std::make_unique<CloudAppEngine>())
{
    // With no stored email the empty string is used, both for the keychain lookup and as the
    // engine's account.
    const QString email =
        UserDefaults::standard().stringValue(sharing::keys::cloudAppEmail).value_or(QString());
    Error error;
    const std::optional<QString> password =
        Keychain::shared().string(CloudAppClient::keychainKey(email), &error);
    // A keyring that could not be read says nothing about the password: sending none would be
    // turned down and sign the account out, forgetting a password that is still stored.
    if (!password && !error.domain.isEmpty())
        m_keychainError = error;
    // Set even after a failed read, since start fails before the engine sends anything.
    m_engine->setCredentials(email, password.value_or(QString()));
}

CloudAppUpload::~CloudAppUpload()
{
    Log::debug(sharing::logCategory,
               QStringLiteral("dealloc: %1").arg(Log::describe("CloudAppUpload", this)));
}

std::unique_ptr<CloudAppUpload> CloudAppUpload::uploadFile(const QString& filePath,
                                                           const Document* document,
                                                           UploadCompletion completion)
{
    std::unique_ptr<CloudAppUpload> upload(new CloudAppUpload(document, std::move(completion)));
    // Started before the upload is handed to the caller, who keeps it alive until it finishes.
    upload->start(filePath);
    return upload;
}

void CloudAppUpload::start(const QString& filePath)
{
    if (m_keychainError) {
        // Answered on the next turn, like every other failure, once the client holds the upload.
        later([this] {
            Log::warning(sharing::logCategory,
                         QStringLiteral("[FAIL]: the CloudApp password could not be read: %1")
                             .arg(m_keychainError->description));
            failWithServiceError(ServiceError::make(ServiceError::ServiceProblem,
                                                    QStringLiteral("CloudApp"),
                                                    m_keychainError->description),
                                 false);
        });
        return;
    }
    // Once the file is ready its data goes to the engine; a failure to prepare it takes the same
    // path as a failed request.
    sendFile(
        filePath,
        [this](const QByteArray& data, const QString& fileName) {
            m_engine->uploadData(
                data, fileName,
                [this](const std::optional<CloudAppItem>& item, const std::optional<Error>& error) {
                    // An error takes precedence; without one the engine's item is taken as
                    // present.
                    error ? requestFailed(*error) : itemUploaded(*item);
                });
        },
        [this](const Error& error) { requestFailed(error); });
}

void CloudAppUpload::itemUploaded(const CloudAppItem& item)
{
    // The analytics event is tracked only after a link has been handed to the completion.
    const auto finish = [this](const QString& link, const QString& fileName) {
        uploadCompletedWithLink(link, fileName);
        SegmentAnalytics::sharedInstance().track(analytics::events::uploadCloudApp);
    };
    // ServicePage hands out the item's page URL, ActualImage its remote file URL, and any other
    // value a share-page link built from the remote URL.
    if (linkType() == qint64(LinkType::ServicePage)) {
        finish(item.pageUrl, item.name);
        return;
    }
    if (linkType() == qint64(LinkType::ActualImage)) {
        finish(item.remoteUrl, item.name);
        return;
    }
    const std::optional<QString> sharePage =
        LinkForms::sharePageLink(shortLinkBase(), u'c', item.remoteUrl, scaleFactor());
    if (!sharePage) {
        // The detail text is given only when no share-page host is configured; otherwise it is
        // left empty.
        failWithServiceError(ServiceError::make(ServiceError::ServiceProblem,
                                                QStringLiteral("CloudApp"),
                                                shortLinkBase().isEmpty()
                                                    ? QStringLiteral("The share-page host is not "
                                                                     "configured.")
                                                    : QString()),
                             false);
        return;
    }
    finish(*sharePage, item.name);
}

void CloudAppUpload::requestFailed(const Error& error)
{
    // The log names the engine object alongside the error.
    Log::warning(sharing::logCategory,
                 QStringLiteral("[FAIL]: %1, %2")
                     .arg(Log::describe("CloudAppEngine", m_engine.get()), error.description));
    // The engine's error is translated into the service error the client reports.
    failWithServiceError(CloudAppClient::serviceErrorForError(error), true);
}

} // namespace scrivlet
