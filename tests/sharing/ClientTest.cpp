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
    // With nothing stored yet, these are the values registration supplies: service type 0, Dropbox
    // and CloudApp link type 2, and 0 for the remaining link-type key.
    EXPECT_EQ(defaults().integerValue(sharing::keys::uploadServiceType), 0);
    EXPECT_EQ(defaults().integerValue(sharing::keys::dropboxLinkType), 2);
    EXPECT_EQ(defaults().integerValue(sharing::keys::cloudAppLinkType), 2);
    EXPECT_EQ(defaults().integerValue(sharing::keys::orveltLinkType), 0);
}

TEST_F(ClientTest, PicksTheClientOfTheSelectedService)
{
    Client::registerDefaults();
    // Service type 0, the registered default, selects no client, so no upload service is in use
    // until the user picks one.
    EXPECT_EQ(Client::selectedClient(), nullptr);
    defaults().setValue(sharing::keys::uploadServiceType, 1);
    EXPECT_EQ(Client::selectedClient(), &DropboxClient::shared());
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    EXPECT_EQ(Client::selectedClient(), &CloudAppClient::shared());
    // An unknown type such as 7 gives no client, both from the selected-client lookup and from the
    // class lookup, rather than falling back to some service.
    defaults().setValue(sharing::keys::uploadServiceType, 7);
    EXPECT_EQ(Client::selectedClient(), nullptr);
    EXPECT_EQ(Client::clientClassForSerivceType(7), nullptr);
    // Type 1 maps to the Dropbox class, the same mapping the selected-client lookup used above.
    EXPECT_EQ(Client::clientClassForSerivceType(1)->displayName, "Dropbox");
}

TEST_F(ClientTest, UsageEventsNameTheSelectedServiceAndItsLinkType)
{
    Client::registerDefaults();
    // The event is built once and then asked again after each defaults change, so its service and
    // link-type strings follow the current defaults rather than those at construction.
    MixpanelEventt event;
    event.setOutputType(MixpanelEventt::OutputType::Email);
    event.setOutputContentType(MixpanelEventt::OutputContentType::ImageLink);
    // With service type 0 no service is named.
    EXPECT_EQ(event.serviceTypeString(), "N/A");

    defaults().setValue(sharing::keys::uploadServiceType, 1);
    EXPECT_EQ(event.serviceTypeString(), "Dropbox");
    // The Dropbox link type is still the registered 2, which names the Scrivlet share page.
    EXPECT_EQ(event.linkTypeString(), "Scrivlet share page");
    defaults().setValue(sharing::keys::uploadServiceType, 2);
    // CloudApp link type 1 names the actual image, matching the CloudApp display names checked in
    // the CloudApp client tests.
    defaults().setValue(sharing::keys::cloudAppLinkType, 1);
    EXPECT_EQ(event.serviceTypeString(), "CloudApp");
    EXPECT_EQ(event.linkTypeString(), "Actual image");
}

TEST_F(ClientTest, UploadsOnAnUnlinkedClientDoNotStart)
{
    bool called = false;
    // The fixture does not link either shared client, so neither upload may call its completion,
    // count as an upload or send a request to either fake server.
    DropboxClient::shared().uploadFile(
        QStringLiteral("/nonexistent.png"), nullptr,
        [&](const QString&, const QString&, const std::optional<Error>&) { called = true; });
    CloudAppClient::shared().uploadFile(
        QStringLiteral("/nonexistent.png"), nullptr,
        [&](const QString&, const QString&, const std::optional<Error>&) { called = true; });
    // A short spin of the event loop gives any queued completion or request the chance to run
    // before the checks.
    QTest::qWait(20);
    EXPECT_FALSE(called);
    EXPECT_EQ(DropboxClient::shared().uploadCount(), 0u);
    EXPECT_EQ(CloudAppClient::shared().uploadCount(), 0u);
    EXPECT_TRUE(m_dropboxContent.requests().empty());
    EXPECT_TRUE(m_cloud.requests().empty());
}

// The settings each service needs, by the link type it makes; the test empties them all first.
TEST_F(ClientTest, AServiceNamesTheSettingsItLacksForItsLinkType)
{
    Client::registerDefaults();
    using namespace sharing::keys;
    // One case per service and link type: the client, its link-type key and value, and the
    // settings expected to be missing, in the order the client reports them.
    const struct {
        Client* client;
        QString linkTypeKey;
        int linkType;
        QStringList missing;
    } cases[] = {
        {&DropboxClient::shared(),
         dropboxLinkType,
         0,
         {dropboxAppKey, dropboxAuthorizeHost, dropboxApiHost, dropboxContentHost}},
        {&DropboxClient::shared(),
         dropboxLinkType,
         1,
         {dropboxAppKey, dropboxAuthorizeHost, dropboxApiHost, dropboxContentHost, dropboxWebHost,
          dropboxDirectHost}},
        {&DropboxClient::shared(),
         dropboxLinkType,
         2,
         {dropboxAppKey, dropboxAuthorizeHost, dropboxApiHost, dropboxContentHost, shortLinkHost}},
        {&CloudAppClient::shared(), cloudAppLinkType, 0, {cloudAppApiHost}},
        {&CloudAppClient::shared(), cloudAppLinkType, 1, {cloudAppApiHost}},
        {&CloudAppClient::shared(), cloudAppLinkType, 2, {cloudAppApiHost, shortLinkHost}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, link type %2")
                         .arg(c.client->clientClass().displayName)
                         .arg(c.linkType)
                         .toStdString());
        // With the fixture's settings all in place nothing may be missing, which is checked before
        // blanking anything.
        defaults().setValue(c.linkTypeKey, c.linkType);
        EXPECT_TRUE(c.client->missingSettings().isEmpty()) << "set up";
        // Each fixture setting is set to spaces, so the client has to treat whitespace-only values
        // as absent.
        for (const auto& [key, value] : settings())
            defaults().setValue(key, QStringLiteral("  "));
        EXPECT_EQ(c.client->missingSettings(), c.missing) << "blanks count as empty";
        // Filling one in leaves the others.
        defaults().setValue(c.missing.first(), QStringLiteral("set.test"));
        // Only the first key was filled in, so the report is the expected list without its first
        // entry; this also checks that the order of the remaining keys is kept.
        EXPECT_EQ(c.client->missingSettings(), c.missing.mid(1));
        // Every setting is restored so the next case starts from the full set again.
        for (const auto& [key, value] : settings())
            defaults().setValue(key, value);
    }
}

} // namespace
} // namespace scrivlet::test
