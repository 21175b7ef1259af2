// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/clients/Client.h"

#include "analytics/MixpanelEventt.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/clients/DropboxClient.h"
#include "sharing/clients/OrveltClient.h"

namespace scrivlet {

namespace {

// What the usage events report as "Service" and "Link Type": the selected service and the link
// type stored for it.
std::optional<ServiceDescription> describeSelectedService()
{
    // The stored service type is read on every call, so the usage events follow a change of
    // service without registering the describer again.
    UserDefaults& defaults = UserDefaults::standard();
    const ClientClass* cls =
        Client::clientClassForSerivceType(defaults.integerValue(sharing::keys::uploadServiceType));
    // A stored 0 (ServiceType::None) or any unknown value gives no description at all, not an
    // empty one.
    if (!cls)
        return std::nullopt;
    // The link-type name is looked up by the stored integer; a type the service does not name
    // yields an empty name inside a description that is still returned.
    return ServiceDescription{cls->displayName,
                              cls->displayNameForLinkType(defaults.integerValue(cls->linkTypeKey))};
}

} // namespace

void Client::registerDefaults()
{
    // 0 is ServiceType::None, so a fresh setup has no selected service, and selectedClient returns
    // nullptr until one is chosen.
    UserDefaults::standard().registerDefaults({{sharing::keys::uploadServiceType, 0}});
    DropboxClient::registerDefaults();
    CloudAppClient::registerDefaults();
    MixpanelEventt::setServiceDescriber(&describeSelectedService);
}

const ClientClass* Client::clientClassForSerivceType(qint64 serviceType)
{
    switch (serviceType) {
    case qint64(ServiceType::Dropbox):
        return &DropboxClient::classValues();
    case qint64(ServiceType::CloudApp):
        return &CloudAppClient::classValues();
    case qint64(ServiceType::Orvelt):
        return &OrveltClient::classValues();
    default:
        return nullptr;
    }
}

Client* Client::selectedClient()
{
    const ClientClass* cls = clientClassForSerivceType(
        UserDefaults::standard().integerValue(sharing::keys::uploadServiceType));
    // An unknown type and a class without a sharedClient function both give nullptr; otherwise the
    // call makes the client on first use.
    return cls && cls->sharedClient ? cls->sharedClient() : nullptr;
}

} // namespace scrivlet
