// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sharing/AppShareServices.h"

#include "app/AppConstants.h"
#include "editor/EditorConstants.h"
#include "platform/core/Log.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/settings/UserDefaults.h"
#include "sharing/clients/Client.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/ui/ChooseServiceDialog.h"

#include <QPointer>

namespace scrivlet {

namespace {

const QString kUploadComplete = QStringLiteral("Upload Complete");
const QString kConnectWithDropbox = QStringLiteral("Connect with Dropbox account");

// None when no client is selected, so callers can switch on the type alone.
ServiceType selectedServiceType()
{
    Client* client = Client::selectedClient();
    return client ? client->clientClass().serviceType : ServiceType::None;
}

} // namespace

AppShareServices::AppShareServices(UserNotificationCenter* notifications)
    : m_notifications(notifications)
{
}

void AppShareServices::install()
{
    // The share-page defaults are registered first. The services object is a function-local
    // static, so repeated calls install the same instance, built without a notification center.
    UserDefaults::standard().registerDefaults(
        {{share::keys::twitterSharePage, share::defaultTwitterSharePage},
         {share::keys::facebookSharePage, share::defaultFacebookSharePage}});
    static AppShareServices services;
    ShareServices::setShared(&services);
}

UserNotificationCenter& AppShareServices::notifications() const
{
    // A center given at construction wins; without one, each call uses the shared center.
    return m_notifications ? *m_notifications : UserNotificationCenter::shared();
}

ShareServices::ServiceState AppShareServices::selectedServiceState()
{
    // Checks run in order: no client, then missing settings, then the link. A client that is
    // configured but not linked reads SignedOut.
    Client* client = Client::selectedClient();
    if (!client)
        return ServiceState::None;
    // Before the sign-in: without its settings a service could only fail, and would seem to.
    if (!client->missingSettings().isEmpty())
        return ServiceState::NotConfigured;
    return client->isLinked() ? ServiceState::SignedIn : ServiceState::SignedOut;
}

ShareServices::MissingSettings AppShareServices::missingSettings()
{
    Client* client = Client::selectedClient();
    if (!client)
        return {};
    // The service's display name with its missing settings; an empty value when nothing is
    // selected.
    return {client->clientClass().displayName, client->missingSettings()};
}

QString AppShareServices::signInMessage()
{
    // Dropbox signs in in the browser: the window says where the user has gone.
    return selectedServiceType() == ServiceType::Dropbox ? kConnectWithDropbox : QString();
}

void AppShareServices::chooseService(QWidget* window, ChooserCompletion completion)
{
    // The dialog deletes itself when closed. With a window it is modal to that window only;
    // otherwise it is modal to the whole application.
    auto* chooser = new ChooseServiceDialog(window);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // The chooser is the connection's context, so the handler goes away with the dialog. The
    // completion gets true only for the kChosen result.
    QObject::connect(chooser, &QDialog::finished, chooser, [completion](int result) {
        completion(result == ChooseServiceDialog::kChosen);
    });
    chooser->open();
}

void AppShareServices::signIn(QWidget*, SignInCompletion completion)
{
    // The window argument is not used; only Dropbox can be signed in to from here.
    switch (selectedServiceType()) {
    case ServiceType::Dropbox:
        DropboxClient::shared().authenticateCompletion([completion](const std::optional<Error>& e) {
            // Any error makes the outcome Failed and is passed on; no error means SignedIn.
            completion(e ? SignInOutcome::Failed : SignInOutcome::SignedIn, e);
        });
        return;
    default:
        // FIXME: the CloudApp e-mail and password sheet belongs with the Services pane, which is
        // not built; until then CloudApp is signed in to from there only and nothing happens.
        Log::warning(app::log::category, QStringLiteral("This service cannot be signed in to "
                                                        "from the editor yet"));
        // The completion is still called, with NotSignedIn and no error, so the caller gets an
        // answer.
        completion(SignInOutcome::NotSignedIn, std::nullopt);
        return;
    }
}

void AppShareServices::uploadFile(const QString& filePath, const Document* document,
                                  UploadCompletion completion)
{
    Client* client = Client::selectedClient();
    // Uploading needs a selected and linked client. Otherwise the completion is called at once
    // with empty strings and an error, and no client is asked.
    if (!client || !client->isLinked()) {
        completion(QString(), QString(),
                   Error(QStringLiteral("ScrivletError"), 0,
                         QStringLiteral("No upload service is signed in.")));
        return;
    }
    // The completion is handed to the client, which reports the outcome through it.
    client->uploadFile(filePath, document, std::move(completion));
}

void AppShareServices::postUploadNotification(const QString& fileName, const QString& link,
                                              bool forceShow)
{
    UserNotification notification;
    notification.title = kUploadComplete;
    notification.informativeText = fileName;
    // The link and the force-show flag travel in userInfo, where whoever handles the notification
    // can read them back under the app keys.
    notification.userInfo = {{app::notificationLinkKey, link},
                             {app::notificationForceShowKey, forceShow}};
    notifications().deliver(notification);
}

} // namespace scrivlet
