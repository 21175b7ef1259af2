// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "sharing/clients/CloudAppClient.h"
#include "sharing/clients/DropboxClient.h"

namespace scrivlet::test {
namespace {

using ClientTest = SharingTest;

TEST_F(ClientTest, RegistersTheServiceAndLinkTypeDefaults)
{
    Client::registerDefaults();
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 0);
    EXPECT_EQ(defaults().integerValue(sharing::keys::dropboxLinkType), 2);
    EXPECT_EQ(defaults().integerValue(sharing::keys::cloudAppLinkType), 2);
    EXPECT_EQ(defaults().integerValue(sharing::keys::orveltLinkType), 0);
}

TEST_F(ClientTest, PicksTheClientOfTheSelectedService)
{
    Client::registerDefaults();
    EXPECT_EQ(Client::selectedClient(), nullptr);
    defaults().setValue(sharing::keys::uploadServiceType, 1);
    EXPECT_EQ(Client::selectedClient(), &DropboxClient::shared());
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    EXPECT_EQ(Client::selectedClient(), &CloudAppClient::shared());
    defaults().setValue(sharing::keys::uploadServiceType, 7);
    EXPECT_EQ(Client::selectedClient(), nullptr);
    EXPECT_EQ(Client::clientClassForSerivceType(7), nullptr);
    EXPECT_EQ(Client::clientClassForSerivceType(1)->displayName, "Dropbox");
}

TEST_F(ClientTest, UsageEventsNameTheSelectedServiceAndItsLinkType)
{
    Client::registerDefaults();
    MixpanelEventt event;
    event.setOutputType(MixpanelEventt::OutputType::Email);
    event.setOutputContentType(MixpanelEventt::OutputContentType::ImageLink);
    EXPECT_EQ(event.serviceTypeString(), "N/A");

    defaults().setValue(sharing::keys::uploadServiceType, 1);
    EXPECT_EQ(event.serviceTypeString(), "Dropbox");
    EXPECT_EQ(event.linkTypeString(), "Scrivlet share page");
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    defaults().setValue(sharing::keys::cloudAppLinkType, 1);
    EXPECT_EQ(event.serviceTypeString(), "CloudApp");
    EXPECT_EQ(event.linkTypeString(), "Actual image");
}

TEST_F(ClientTest, UploadsOnAnUnlinkedClientDoNotStart)
{
    bool called = false;
    DropboxClient::shared().uploadFile(
        QStringLiteral("/nonexistent.png"), nullptr,
        [&](const QString&, const QString&, const std::optional<Error>&) { called = true; });
    CloudAppClient::shared().uploadFile(
        QStringLiteral("/nonexistent.png"), nullptr,
        [&](const QString&, const QString&, const std::optional<Error>&) { called = true; });
    QTest::qWait(20);
    EXPECT_FALSE(called);
    EXPECT_EQ(DropboxClient::shared().uploadCount(), 0u);
    EXPECT_EQ(CloudAppClient::shared().uploadCount(), 0u);
    EXPECT_TRUE(m_dropboxContent.requests().empty());
    EXPECT_TRUE(m_cloud.requests().empty());
}

} // namespace
} // namespace scrivlet::test
