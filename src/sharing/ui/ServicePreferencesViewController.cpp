// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/ServicePreferencesViewController.h"

#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"
#include "sharing/UploadService.h"
#include "sharing/clients/Client.h"
#include "sharing/clients/UploadingClient.h"
#include "sharing/ui/NamedImage.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

const QString kSignIn = QStringLiteral("Sign in");
const QString kSigningIn = QStringLiteral("Signing in\u2026");
// Matches the 32-unit size at which the "Service" pictures are drawn, so they are shown without
// scaling.
constexpr int kPictureSide = 32;

UserDefaults& defaults()
{
    return UserDefaults::standard();
}

Client* clientOf(qint64 serviceType)
{
    const ClientClass* service = Client::clientClassForSerivceType(serviceType);
    // Null when the type has no class, or when the class has no sharedClient.
    return service && service->sharedClient ? service->sharedClient() : nullptr;
}

bool isLinked(qint64 serviceType)
{
    Client* client = clientOf(serviceType);
    // A type with no client counts as not linked.
    return client && client->isLinked();
}

QPixmap picture(const QString& name)
{
    // An unknown name gives a null icon and so a null pixmap, and the label then shows no picture.
    return NamedImage::icon(name).pixmap(QSize(kPictureSide, kPictureSide));
}

} // namespace

ServicePreferencesViewController::ServicePreferencesViewController(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ServicePreferencesViewController"));
    m_servicePopUp = new QComboBox(this);
    m_servicePopUp->setObjectName(QStringLiteral("uploadServicePopUpButton"));
    // The "None" entry carries 0, which is what fallbackAfterSignOut writes when no service is
    // left.
    m_servicePopUp->addItem(QStringLiteral("None"), 0);
    for (const ServiceType type : {ServiceType::Dropbox, ServiceType::CloudApp}) {
        const ClientClass* service = Client::clientClassForSerivceType(qint64(type));
        // The picture's name is built from the service's display name, so an entry has a picture
        // only if NamedImage draws one under that name.
        m_servicePopUp->addItem(
            NamedImage::icon(QStringLiteral("Service %1 MenuItem").arg(service->displayName)),
            service->displayName, int(type));
    }

    m_box = new QStackedWidget(this);
    m_noServiceView = new QWidget;
    auto* none = new QVBoxLayout(m_noServiceView);
    none->addWidget(new QLabel(QStringLiteral("Choose a service to upload your captures to.")), 0,
                    Qt::AlignCenter);
    buildSignedOutView();
    buildSignedInView();
    // The stack's order is no service, signed out, signed in; updateUI chooses the page by widget,
    // not by index.
    for (QWidget* view : {m_noServiceView, m_signedOutView, m_signedInView})
        m_box->addWidget(view);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Upload service:"), m_servicePopUp);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_box, 1);

    // activated fires only when the user chooses an entry, so setCurrentIndex in the settings
    // observer does not write the setting back.
    connect(m_servicePopUp, &QComboBox::activated, this,
            [this](int index) { serviceTypeChanged(index); });
    connect(m_linkTypePopUp, &QComboBox::activated, this,
            [this](int index) { changeLinkType(index); });
    connect(m_signInButton, &QPushButton::clicked, this, [this] { signIn(); });
    connect(m_signOutButton, &QPushButton::clicked, this, [this] { signOut(); });

    // A choice made in the pop-up reaches the view only through this observer, which
    // serviceTypeChanged triggers by writing the setting. initial = true runs it once now, so the
    // pop-up and the view start from the stored value.
    m_serviceObservation = defaults().observe(
        sharing::keys::uploadServiceType,
        [this](const Change&) {
            const qint64 stored = defaults().integerValue(sharing::keys::uploadServiceType);
            if (stored == m_serviceType)
                return;
            // An unknown value selects no entry; type 3 has none either.
            m_servicePopUp->setCurrentIndex(m_servicePopUp->findData(int(stored)));
            setServiceType(stored);
        },
        ObserveOptions{.initial = true});
    // Sign-ins and sign-outs from any sender refresh the view, including those that start outside
    // this pane.
    auto refresh = [this](const Notification&) { updateUI(); };
    m_signedIn = NotificationCenter::defaultCenter().observe(
        sharing::notifications::serviceDidSignIn, nullptr, refresh);
    m_signedOut = NotificationCenter::defaultCenter().observe(
        sharing::notifications::serviceDidSignOut, nullptr, refresh);
}

ServicePreferencesViewController::~ServicePreferencesViewController() = default;

void ServicePreferencesViewController::buildSignedOutView()
{
    m_signedOutView = new QWidget;
    m_signedOutView->setObjectName(QStringLiteral("signedOutView"));
    m_signedOutImage = new QLabel(m_signedOutView);
    m_signedOutImage->setAlignment(Qt::AlignCenter);
    m_signInButton = new QPushButton(kSignIn, m_signedOutView);
    m_signInButton->setObjectName(QStringLiteral("signInButton"));
    auto* layout = new QVBoxLayout(m_signedOutView);
    layout->addStretch();
    layout->addWidget(m_signedOutImage, 0, Qt::AlignCenter);
    layout->addWidget(m_signInButton, 0, Qt::AlignCenter);
    layout->addStretch();
}

void ServicePreferencesViewController::buildSignedInView()
{
    m_signedInView = new QWidget;
    m_signedInView->setObjectName(QStringLiteral("signedInView"));
    m_signedInImage = new QLabel(m_signedInView);
    m_accountLabel = new QLabel(m_signedInView);
    m_accountLabel->setObjectName(QStringLiteral("accountLabel"));
    // The account name can be selected so it can be copied.
    m_accountLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_shareLinkLabel = new QLabel(QStringLiteral("Share link:"), m_signedInView);
    m_linkTypePopUp = new QComboBox(m_signedInView);
    m_linkTypePopUp->setObjectName(QStringLiteral("linkTypePopUpButton"));
    m_signOutButton = new QPushButton(QStringLiteral("Sign out"), m_signedInView);
    m_signOutButton->setObjectName(QStringLiteral("signOutButton"));

    auto* account = new QHBoxLayout;
    account->addWidget(m_signedInImage);
    account->addWidget(m_accountLabel, 1);
    auto* linkRow = new QHBoxLayout;
    linkRow->addWidget(m_shareLinkLabel);
    linkRow->addWidget(m_linkTypePopUp, 1);
    auto* layout = new QVBoxLayout(m_signedInView);
    layout->addLayout(account);
    layout->addLayout(linkRow);
    // Without the link row the button moves up under the account.
    layout->addWidget(m_signOutButton, 0, Qt::AlignLeft);
    layout->addStretch();
}

QIcon ServicePreferencesViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("system-users"));
}

void ServicePreferencesViewController::setServiceType(qint64 serviceType)
{
    m_serviceType = serviceType;
    updateUI();
}

void ServicePreferencesViewController::updateUI()
{
    // configuredForService fills in the chosen view as it picks it, so it must run before the box
    // switches to that view.
    showViewInBox(configuredForService(m_serviceType));
}

void ServicePreferencesViewController::showViewInBox(QWidget* view)
{
    m_box->setCurrentWidget(view);
}

QWidget* ServicePreferencesViewController::configuredForService(qint64 serviceType)
{
    // None, and any value no service has (a stored 7, or type 3 in a build without it).
    const ClientClass* service = Client::clientClassForSerivceType(serviceType);
    Client* client = clientOf(serviceType);
    // A type without a class or without a shared client falls back to the no-service view.
    if (!service || !client)
        return m_noServiceView;

    // The link types are rebuilt for each service. A stored link type that is not in the list
    // selects no entry.
    m_linkTypePopUp->clear();
    for (const LinkType type : service->linkTypes)
        m_linkTypePopUp->addItem(service->displayNameForLinkType(qint64(type)), int(type));
    m_linkTypePopUp->setCurrentIndex(
        m_linkTypePopUp->findData(int(defaults().integerValue(service->linkTypeKey))));
    // With one link type or none there is nothing to choose, so the whole row is hidden.
    setLinkTypeButtonHidden(service->linkTypes.size() < 2);

    const std::optional<QString> user = client->user();
    // A missing user and an empty user both count as signed out.
    if (!user || user->isEmpty()) {
        // Reapplying m_signingIn keeps the button at "Signing in…" when a refresh happens during a
        // sign-in.
        setSigningIn(m_signingIn);
        m_signedOutImage->setPixmap(picture(service->serviceImageCentered));
        return m_signedOutView;
    }
    m_signedInImage->setPixmap(picture(service->serviceImageLeft));
    m_accountLabel->setText(*user);
    return m_signedInView;
}

void ServicePreferencesViewController::setLinkTypeButtonHidden(bool hidden)
{
    m_shareLinkLabel->setHidden(hidden);
    m_linkTypePopUp->setHidden(hidden);
}

void ServicePreferencesViewController::setSigningIn(bool signingIn)
{
    m_signInButton->setEnabled(!signingIn);
    m_signInButton->setText(signingIn ? kSigningIn : kSignIn);
}

void ServicePreferencesViewController::serviceTypeChanged(int index)
{
    // This only writes the setting; the settings observer then updates the view.
    defaults().setValue(sharing::keys::uploadServiceType,
                        qint64(m_servicePopUp->itemData(index).toInt()));
}

void ServicePreferencesViewController::changeLinkType(int index)
{
    const qint64 linkType = m_linkTypePopUp->itemData(index).toInt();
    // Only Dropbox and CloudApp have a link-type setting here; a choice made for any other type is
    // not stored.
    if (m_serviceType == qint64(ServiceType::Dropbox))
        defaults().setValue(sharing::keys::dropboxLinkType, linkType);
    else if (m_serviceType == qint64(ServiceType::CloudApp))
        defaults().setValue(sharing::keys::cloudAppLinkType, linkType);
}

void ServicePreferencesViewController::signIn()
{
    const QPointer<ServicePreferencesViewController> self(this);
    // `ended` runs whatever the outcome, and it frees the button only while this pane still
    // exists.
    auto ended = [self](Uploader::SignInOutcome, const std::optional<Error>&) {
        // Success shows through the sign-in announcement; whatever the end, the button is free.
        if (!self)
            return;
        self->m_signingIn = false;
        self->updateUI();
    };
    // CloudApp asks in its own sheet, which keeps the button as it is.
    if (m_serviceType == qint64(ServiceType::CloudApp)) {
        // m_signingIn is left as it is, so the button keeps its current state during this sign-in.
        UploadService::shared().signIn(this, ended);
        return;
    }
    // A sign-in started elsewhere (an upload's) would drop this one without a word, leaving the
    // button waiting for nothing: the button stays free instead.
    if (auto* client = dynamic_cast<UploadingClient*>(clientOf(m_serviceType));
        client && client->isAuthenticating()) {
        Log::info(sharing::logCategory, QStringLiteral("A sign-in is already running"));
        return;
    }
    m_signingIn = true;
    setSigningIn(true);
    UploadService::shared().signIn(this, ended);
}

qint64
ServicePreferencesViewController::fallbackAfterSignOut(qint64 serviceType,
                                                       const std::function<bool(qint64)>& linked)
{
    constexpr auto dropbox = qint64(ServiceType::Dropbox);
    constexpr auto cloudApp = qint64(ServiceType::CloudApp);
    constexpr auto orvelt = qint64(ServiceType::Orvelt);
    // For each service, the linked services to try after it, in order.
    std::vector<qint64> order;
    if (serviceType == dropbox)
        order = {orvelt, cloudApp};
    else if (serviceType == cloudApp)
        order = {orvelt, dropbox};
    else if (serviceType == orvelt)
        order = {dropbox, cloudApp};
    // Leaving Dropbox with only CloudApp linked gives CloudApp. With nothing linked, or for a type
    // without an order, the result is 0 (None).
    for (const qint64 candidate : order) {
        if (linked(candidate))
            return candidate;
    }
    return 0;
}

void ServicePreferencesViewController::signOut()
{
    // The revoke comes first, so the service just left is never the one chosen after it.
    if (Client* client = clientOf(m_serviceType))
        client->revoke();
    // isLinked asks each client at the moment of the call, so the service just revoked is tested
    // as it now stands.
    defaults().setValue(sharing::keys::uploadServiceType,
                        fallbackAfterSignOut(m_serviceType, isLinked));
}

} // namespace scrivlet
