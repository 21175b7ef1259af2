// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/DropboxUpload.h"

#include "analytics/AnalyticsConstants.h"
#include "analytics/SegmentAnalytics.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/services/DropboxRequests.h"
#include "sharing/services/DropboxSession.h"
#include "sharing/uploads/LinkForms.h"

namespace scrivlet {

namespace {

// Builds the error used when a required setting is empty; `what` names the missing piece inside
// the message, as in "The share-page host is not configured.".
Error notConfigured(const QString& what)
{
    return ServiceError::make(ServiceError::ServiceProblem, QStringLiteral("Dropbox"),
                              QStringLiteral("The %1 is not configured.").arg(what));
}

} // namespace

// The link type is read from the user defaults once, here, so changing the setting later does not
// affect an upload already under way.
DropboxUpload::DropboxUpload(const Document* document, UploadCompletion completion)
    : Upload(DropboxClient::shared(), ServiceType::Dropbox,
             UserDefaults::standard().integerValue(sharing::keys::dropboxLinkType), document,
             std::move(completion)),
      m_restClient(std::make_unique<DropboxRequests>(DropboxSession::shared()))
{
}

DropboxUpload::~DropboxUpload()
{
    Log::debug(sharing::logCategory,
               QStringLiteral("dealloc: %1").arg(Log::describe("DropboxUpload", this)));
}

std::unique_ptr<DropboxUpload> DropboxUpload::uploadFile(const QString& filePath,
                                                         const Document* document,
                                                         UploadCompletion completion)
{
    // Plain `new` is used because the constructor is private and `std::make_unique` cannot reach
    // it.
    std::unique_ptr<DropboxUpload> upload(new DropboxUpload(document, std::move(completion)));
    // The upload is started before the caller gets it. Every callback below captures the raw
    // `this`, so the returned object must stay alive until the completion has run.
    upload->start(filePath);
    return upload;
}

void DropboxUpload::start(const QString& filePath)
{
    // The base class's `sendFile` produces the file's bytes and name, or an error; only then is
    // anything sent to Dropbox.
    sendFile(
        filePath,
        [this](const QByteArray& data, const QString& fileName) {
            m_restClient->uploadFile(
                fileName, data,
                [this](const std::optional<QString>& path, const std::optional<Error>& error) {
                    // When there is no error, the path is taken to be present.
                    error ? uploadFailed(*error) : uploaded(*path);
                });
        },
        [this](const Error& error) { uploadFailed(error); });
}

void DropboxUpload::uploaded(const QString& path)
{
    // `path` is captured as well, because the link reply alone does not say which stored file it
    // belongs to.
    m_restClient->loadSharableLink(
        path, [this, path](const std::optional<QString>& link, const std::optional<Error>& error) {
            error ? linkFailed(*error) : linkLoaded(*link, path);
        });
}

void DropboxUpload::linkLoaded(const QString& link, const QString& path)
{
    // Drops the path's first character, the leading slash of a path such as "/Shot (1).png", which
    // leaves "Shot (1).png".
    const QString fileName = path.mid(1);
    // FIXME: Dropbox no longer makes short links, so link type 0 hands out its usual shared link.
    if (linkType() == qint64(LinkType::ServicePage)) {
        uploadCompletedWithLink(link, fileName);
        return;
    }
    // Both the direct-content link and the share page are built from the link with "?dl=0"
    // removed.
    const QString pageLink = LinkForms::withoutDl0(link);
    if (linkType() == qint64(LinkType::ActualImage)) {
        // Both hosts are needed: the web host is the text that gets replaced and the direct host
        // is its replacement.
        const QString webHost = sharing::setting(sharing::keys::dropboxWebHost);
        const QString directHost = sharing::setting(sharing::keys::dropboxDirectHost);
        if (webHost.isEmpty() || directHost.isEmpty()) {
            failWithServiceError(notConfigured(QStringLiteral("Dropbox direct-content host")),
                                 false);
            return;
        }
        uploadCompletedWithLink(LinkForms::directContentLink(pageLink, webHost, directHost),
                                fileName);
        // The `uploadDropbox` event is sent only on the direct-content path and the share-page
        // path, never for link type 0.
        SegmentAnalytics::sharedInstance().track(analytics::events::uploadDropbox);
        return;
    }
    const std::optional<QString> sharePage =
        LinkForms::sharePageLink(shortLinkBase(), u'd', pageLink, scaleFactor());
    if (!sharePage) {
        // An empty base is reported as missing configuration. Otherwise the link had fewer than
        // two path segments, which is reported as a generic Dropbox problem.
        failWithServiceError(
            shortLinkBase().isEmpty()
                ? notConfigured(QStringLiteral("share-page host"))
                : ServiceError::make(ServiceError::ServiceProblem, QStringLiteral("Dropbox")),
            false);
        return;
    }
    uploadCompletedWithLink(*sharePage, fileName);
    SegmentAnalytics::sharedInstance().track(analytics::events::uploadDropbox);
}

void DropboxUpload::uploadFailed(const Error& error)
{
    Log::warning(sharing::logCategory,
                 QStringLiteral("uploadFileFailedWithError: %1").arg(error.description));
    failWithServiceError(DropboxClient::serviceErrorForError(error), true);
}

void DropboxUpload::linkFailed(const Error& error)
{
    Log::warning(sharing::logCategory,
                 QStringLiteral("loadSharableLinkFailed: %1").arg(error.description));
    failWithServiceError(DropboxClient::serviceErrorForError(error), false);
}

} // namespace scrivlet
