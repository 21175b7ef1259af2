// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "analytics/AnalyticsConstants.h"
#include "sharing/UploadService.h"
#include "sharing/clients/DropboxClient.h"

#include <QTemporaryDir>

namespace scrivlet::test {
namespace {

using State = Uploader::ServiceState;

// Each test starts with the client defaults registered and a seven-byte "Shot.png" file in a
// temporary directory.
class UploadServiceTest : public SharingTest {
protected:
    void SetUp() override
    {
        SharingTest::SetUp();
        Client::registerDefaults();
        m_file = m_dir.filePath(QStringLiteral("Shot.png"));
        QFile file(m_file);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PNGDATA");
    }

    // Both Dropbox fakes answer every request. The content host returns the stored path and the
    // API host returns a share-page URL, which a share-page link type then sends to the bitly
    // fake.
    void serveDropbox()
    {
        m_dropboxContent.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
            return json({{"path_display", "/Shot.png"}});
        });
        m_dropboxApi.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
            return json({{"url", "https://www.dropbox.test/s/abc123/Shot.png?dl=0"}});
        });
    }

    QTemporaryDir m_dir;
    QString m_file;
};

// The state goes from None, with no service chosen, to SignedOut once Dropbox is chosen, and to
// SignedIn with a stored token. Emptying one Dropbox setting then gives NotConfigured, and
// missingSettings names exactly that key.
TEST_F(UploadServiceTest, StateFollowsTheSelectedServiceItsSettingsAndItsSignIn)
{
    UploadService service;
    EXPECT_EQ(service.selectedServiceState(), State::None);
    EXPECT_TRUE(service.signInMessage().isEmpty());

    defaults().setValue(sharing::keys::uploadServiceType, int(ServiceType::Dropbox));
    EXPECT_EQ(service.selectedServiceState(), State::SignedOut);
    EXPECT_EQ(service.signInMessage(), "Connect with Dropbox account");
    linkDropbox();
    EXPECT_EQ(service.selectedServiceState(), State::SignedIn);
    EXPECT_TRUE(service.missingSettings().keys.isEmpty());

    // A setting emptied: not set up, whatever the sign-in.
    defaults().setValue(sharing::keys::dropboxApiHost, QString());
    EXPECT_EQ(service.selectedServiceState(), State::NotConfigured);
    EXPECT_EQ(service.missingSettings().serviceName, "Dropbox");
    EXPECT_EQ(service.missingSettings().keys, QStringList{sharing::keys::dropboxApiHost});
}

// In both cases, no service and Dropbox without a token, calls is checked right after uploadFile
// returns with no waiting. The completion therefore runs once and synchronously, with an empty
// link.
TEST_F(UploadServiceTest, WithNoServiceSignedInAnUploadFailsAtOnceAndSendsNothing)
{
    UploadService service;
    for (const int type : {int(ServiceType::None), int(ServiceType::Dropbox)}) {
        defaults().setValue(sharing::keys::uploadServiceType, type);
        std::optional<Error> failure;
        int calls = 0;
        service.uploadFile(m_file, nullptr,
                           [&](const QString& link, const QString&, const std::optional<Error>& e) {
                               ++calls;
                               EXPECT_TRUE(link.isEmpty());
                               failure = e;
                           });
        ASSERT_EQ(calls, 1) << type;
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->description, "No upload service is signed in.");
    }
    EXPECT_TRUE(m_dropboxContent.requests().empty());
    EXPECT_TRUE(HistoryManager::sharedManager().recentUploads().empty());
}

// The service owns the shortening of a share page: gone before the shortener answers, it answers
// nothing and records nothing, instead of running into freed memory.
TEST_F(UploadServiceTest, GoneBeforeTheShortenerAnswersItAnswersNothing)
{
    defaults().setValue(sharing::keys::uploadServiceType, int(ServiceType::Dropbox));
    defaults().setValue(sharing::keys::dropboxLinkType, int(LinkType::SharePage));
    linkDropbox();
    serveDropbox();
    FakeHttpResponse hang;
    hang.hang = true;
    // The hanging reply keeps the shortening request open, so the service can be destroyed while
    // it is still pending.
    m_bitly.enqueue(hang);
    const size_t before = segmentEvents(analytics::events::uploadDropbox);
    bool completed = false;

    auto service = std::make_unique<UploadService>();
    service->uploadFile(
        m_file, nullptr,
        [&](const QString&, const QString&, const std::optional<Error>&) { completed = true; });
    // The event is sent once the shortening has started.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return segmentEvents(analytics::events::uploadDropbox) == before + 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bitly.requests().size() == 1; }, 5000));
    // The service is destroyed before the connections are dropped, so the shortener's failure
    // arrives only after it is gone.
    service.reset();
    m_bitly.dropConnections();
    EXPECT_TRUE(QTest::qWaitFor([&] { return DropboxClient::shared().uploadCount() == 0; }, 5000));
    // Delivers anything still queued before `completed` is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(HistoryManager::sharedManager().recentUploads().empty());
}

// Gone while the service still forms the link: the upload ends on its own and nothing more
// happens.
TEST_F(UploadServiceTest, GoneBeforeTheLinkArrivesItAnswersNothing)
{
    // The share-page URL drips in at 5 ms per step, so the link is still arriving when the service
    // is destroyed.
    defaults().setValue(sharing::keys::uploadServiceType, int(ServiceType::Dropbox));
    defaults().setValue(sharing::keys::dropboxLinkType, int(LinkType::SharePage));
    linkDropbox();
    serveDropbox();
    FakeHttpResponse slow = json({{"url", "https://www.dropbox.test/s/abc123/Shot.png?dl=0"}});
    slow.dripMs = 5;
    m_dropboxApi.enqueue(slow);
    const size_t before = segmentEvents(analytics::events::uploadDropbox);
    bool completed = false;
    LogCapture log;

    auto service = std::make_unique<UploadService>();
    service->uploadFile(
        m_file, nullptr,
        [&](const QString&, const QString&, const std::optional<Error>&) { completed = true; });
    // Waiting for the first API request makes sure that the link request is under way before the
    // service is destroyed.
    ASSERT_TRUE(m_dropboxApi.waitForRequests(1));
    service.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return DropboxClient::shared().uploadCount() == 0; }, 5000));
    // The upload itself still ends as it always does, with its usage event.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return segmentEvents(analytics::events::uploadDropbox) == before + 1; }, 5000));
    EXPECT_FALSE(completed);
    EXPECT_TRUE(log.texts().contains("An upload ended after the upload service had gone"));
    // With the service gone, the share page is never shortened and no history entry is written.
    EXPECT_TRUE(m_bitly.requests().empty());
    EXPECT_TRUE(HistoryManager::sharedManager().recentUploads().empty());
}

} // namespace
} // namespace scrivlet::test
