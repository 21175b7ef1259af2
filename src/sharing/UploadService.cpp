// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/UploadService.h"

#include "model/document/Document.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/notifications/UserNotificationCenter.h"
#include "sharing/ServiceError.h"
#include "sharing/SharingConstants.h"
#include "sharing/clients/Client.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/clients/OrveltClient.h"
#include "sharing/history/HistoryManager.h"
#include "sharing/services/ServiceLink.h"
#include "sharing/ui/ChooseServiceDialog.h"
#include "sharing/ui/CloudAppLoginViewController.h"
#include "sharing/ui/OrveltLoginWindowController.h"
#include "sharing/uploads/LinkShortener.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace scrivlet {

namespace {

const QString kUploadComplete = QStringLiteral("Upload Complete");
const QString kConnectWithDropbox = QStringLiteral("Connect with Dropbox account");

// None when no client is selected.
ServiceType selectedServiceType()
{
    Client* client = Client::selectedClient();
    return client ? client->clientClass().serviceType : ServiceType::None;
}

// The end of an upload that gave `link`: the same rules as for the service's own answer and the
// recent uploads, for the links formed from it too, so what is handed out is also what is
// recorded.
void finishUpload(const ClientClass& service, qint64 linkType, const QString& link,
                  const QString& fileName, const Uploader::UploadCompletion& completion)
{
    // The item's own link and file name are what get checked. When either fails, the caller gets
    // an empty link and file name with a ServiceProblem error, and nothing is recorded.
    const HistoryItem item(link, qint64(service.serviceType), linkType, fileName);
    if (!ServiceLink::isAcceptable(item.link) || !item.isStorable()) {
        const QString name = service.displayName;
        Log::warning(sharing::logCategory,
                     QStringLiteral("%1 gave an upload a link that is not a web address, or a link "
                                    "or file name too long to keep")
                         .arg(name));
        completion(
            QString(), QString(),
            ServiceError::make(ServiceError::ServiceProblem, name,
                               QStringLiteral("%1 sent a link that cannot be used.").arg(name)));
        return;
    }
    // The completion runs before the item is added to the history.
    completion(item.link, item.filename, std::nullopt);
    HistoryManager::sharedManager().addItem(item);
}

} // namespace

// A null center is not resolved here. notifications() falls back to the shared center on each use.
UploadService::UploadService(UserNotificationCenter* notifications) : m_notifications(notifications)
{
}

UploadService::~UploadService() = default;

UploadService& UploadService::shared()
{
    static UploadService service;
    return service;
}

// Makes this instance the shared Uploader, then installs the login window controller.
void UploadService::install()
{
    Uploader::setShared(&shared());
    OrveltLoginWindowController::install();
}

UserNotificationCenter& UploadService::notifications() const
{
    return m_notifications ? *m_notifications : UserNotificationCenter::shared();
}

// Checked in order: no client, then missing settings, then whether the client is linked. A service
// without its settings reads NotConfigured even if it is linked.
Uploader::ServiceState UploadService::selectedServiceState()
{
    Client* client = Client::selectedClient();
    if (!client)
        return ServiceState::None;
    // Before the sign-in: without its settings a service could only fail, and would seem to.
    if (!client->missingSettings().isEmpty())
        return ServiceState::NotConfigured;
    return client->isLinked() ? ServiceState::SignedIn : ServiceState::SignedOut;
}

Uploader::MissingSettings UploadService::missingSettings()
{
    Client* client = Client::selectedClient();
    if (!client)
        return {};
    return {client->clientClass().displayName, client->missingSettings()};
}

QString UploadService::signInMessage()
{
    // Dropbox signs in in the browser: the window says where the user has gone.
    return selectedServiceType() == ServiceType::Dropbox ? kConnectWithDropbox : QString();
}

void UploadService::chooseService(QObject* window, ChooserCompletion completion)
{
    // If `window` is not a widget, the parent is null and the dialog becomes application-modal
    // instead of window-modal.
    auto* parent = qobject_cast<QWidget*>(window);
    auto* chooser = new ChooseServiceDialog(parent);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The connection's context is the dialog, which deletes itself on close. The completion gets
    // true only for the kChosen result; any other result, including a rejection, gives false.
    QObject::connect(chooser, &QDialog::finished, chooser, [completion](int result) {
        completion(result == ChooseServiceDialog::kChosen);
    });
    chooser->open();
}

void UploadService::signIn(QObject* window, SignInCompletion completion)
{
    // Each service reports its sign-in in its own way. The outcome carries an error only when it
    // is Failed.
    switch (selectedServiceType()) {
    case ServiceType::Dropbox:
        DropboxClient::shared().authenticateCompletion([completion](const std::optional<Error>& e) {
            completion(e ? SignInOutcome::Failed : SignInOutcome::SignedIn, e);
        });
        return;
    case ServiceType::CloudApp:
        // The sheet says why a sign-in failed and stays for another try; when it ends, the
        // stored account tells whether the upload can go on.
        CloudAppLoginViewController::present(qobject_cast<QWidget*>(window), [completion] {
            // The outcome comes from the stored account, not from the sheet, since the sheet may
            // have failed and then succeeded.
            completion(CloudAppClient::shared().isLinked() ? SignInOutcome::SignedIn
                                                           : SignInOutcome::NotSignedIn,
                       std::nullopt);
        });
        return;
    case ServiceType::Orvelt:
        OrveltClient::shared().authenticateWithCompletion(
            [completion](const std::optional<Error>& e) {
                // A window the user closed is no failure to show.
                if (e && e->domain == sharing::orveltLoginDomain &&
                    e->code == sharing::OrveltLoginCanceled)
                    completion(SignInOutcome::NotSignedIn, std::nullopt);
                else
                    completion(e ? SignInOutcome::Failed : SignInOutcome::SignedIn, e);
            });
        return;
    default:
        Log::warning(sharing::logCategory, QStringLiteral("No upload service is chosen to sign in "
                                                          "to"));
        // With no service chosen there is nothing to sign in to, so the outcome is NotSignedIn
        // with no error.
        completion(SignInOutcome::NotSignedIn, std::nullopt);
        return;
    }
}

void UploadService::uploadFile(const QString& filePath, const Document* document,
                               UploadCompletion completion)
{
    Client* client = Client::selectedClient();
    // An unselected or unlinked client fails at once, with an error in the Document domain and
    // code 0.
    if (!client || !client->isLinked()) {
        completion(
            QString(), QString(),
            Error(Document::errorDomain, 0, QStringLiteral("No upload service is signed in.")));
        return;
    }
    uploadFile(*client, filePath, document, std::move(completion));
}

void UploadService::uploadFile(Client& client, const QString& filePath, const Document* document,
                               UploadCompletion completion)
{
    const ClientClass* service = &client.clientClass();
    // The link type is read once, when the upload starts. A setting changed during the upload does
    // not affect how its link is handled.
    const qint64 linkType = UserDefaults::standard().integerValue(service->linkTypeKey);
    // m_context belongs to this service, so the QPointer turns null once the service is destroyed.
    // The callback checks it before starting a shortener that would use `this`.
    const QPointer<QObject> alive(&m_context);
    client.uploadFile(
        filePath, document,
        [this, alive, service, linkType, completion = std::move(completion)](
            const QString& link, const QString& fileName, const std::optional<Error>& error) {
            if (error) {
                // Errors go straight to the caller, skipping the link check and the history.
                completion(link, fileName, error);
                return;
            }
            // A share page comes back long.
            if (linkType != qint64(LinkType::SharePage)) {
                finishUpload(*service, linkType, link, fileName, completion);
                return;
            }
            if (!alive) {
                Log::info(sharing::logCategory,
                          QStringLiteral("An upload ended after the upload service had gone"));
                // When the service is gone, the result is only logged and the completion is not
                // called.
                return;
            }
            getShortVornLink(link, [service, linkType, fileName, completion](const QString& s) {
                finishUpload(*service, linkType, s, fileName, completion);
            });
        });
}

void UploadService::getShortVornLink(const QString& link,
                                     std::function<void(const QString&)> completion)
{
    // The shortener is owned by m_shorteners until its reply arrives, so it outlives this call.
    auto shortener = std::make_unique<LinkShortener>();
    LinkShortener* running = shortener.get();
    m_shorteners.push_back(std::move(shortener));
    running->shorten(link, [this, running, completion = std::move(completion)](const QString& s) {
        // Let go on the next turn: this runs inside the shortener's own reply.
        QTimer::singleShot(0, &m_context, [this, running] {
            // Matched by address, so only this shortener is released while others keep running.
            std::erase_if(m_shorteners,
                          [running](const auto& owned) { return owned.get() == running; });
        });
        // The caller hears the result right away; the shortener itself is released on the next
        // event-loop turn.
        completion(s);
    });
}

void UploadService::postUploadNotification(const QString& fileName, const QString& link,
                                           bool forceShow)
{
    UserNotification notification;
    notification.title = kUploadComplete;
    notification.informativeText = fileName;
    // The file name is the body. forceShow travels in userInfo so the delegate's shouldPresent()
    // can read it.
    notification.userInfo = {{UserNotification::linkKey, link},
                             {UserNotification::forceShowKey, forceShow}};
    // The center may hold the notification back while the program is the active application.
    notifications().deliver(notification);
}

} // namespace scrivlet
