// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/HttpEventClient.h"
#include "MixpanelFixture.h"
#include "analytics/SegmentAnalytics.h"
#include "platform/services/net/HttpClient.h"
#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"

#include <QJsonArray>
#include <QtCore/qtestsupport_core.h>

using namespace scrivlet;
using scrivlet::test::FakeHttpServer;
using scrivlet::test::LogCapture;
using scrivlet::test::MixpanelFixture;
namespace keys = analytics::keys;

namespace {

const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kHost = QStringLiteral("api.mixpanel.test");
const QUrl kRoot(QStringLiteral("https://api.mixpanel.test"));

// Gives requests that should not exist 150 ms to arrive, so the request counts checked after it
// can catch extra sends.
void settle()
{
    QTest::qWait(150);
}

// The Mixpanel client on the wire, with the service host routed to a loopback fake server.
class HttpEventClientTest : public MixpanelFixture {
protected:
    void SetUp() override
    {
        MixpanelFixture::SetUp();
        ASSERT_TRUE(m_server.isListening());
        // Requests to kHost go to the loopback server. TearDown clears the route so later tests
        // reach no stale server.
        ASSERT_TRUE(HttpClient::setRouteForTesting(kHost, m_server.baseUrl()));
    }
    void TearDown() override
    {
        HttpClient::clearRoutesForTesting();
        MixpanelFixture::TearDown();
    }

    // The one event of request `i`.
    QJsonObject event(size_t i) const
    {
        // Waits until request i has arrived. If it never does, an empty object is returned so the
        // comparison fails instead of indexing past the end.
        EXPECT_TRUE(m_server.waitForRequests(i + 1));
        if (i >= m_server.requests().size())
            return {};
        const QJsonArray batch = m_server.requests()[i].json().array();
        // Each request carries a batch array with exactly one event.
        EXPECT_EQ(batch.size(), 1);
        return batch.first().toObject();
    }

    FakeHttpServer m_server;
};

TEST_F(HttpEventClientTest, SendsEachEventWithTokenAndSuperProperties)
{
    HttpEventClient client(kRoot);
    client.start(kToken);
    client.registerSuperProperties({{"App Version", "1.0"}, {"OS Version", "12"}});
    // The event's own "OS Version" ("mine") wins over the super property "12", while "App Version"
    // still comes from the super properties and "token" is added to the properties.
    client.track(QStringLiteral("Output"), {{"Duration", 0}, {"OS Version", "mine"}});
    client.track(QStringLiteral("Bitly Error"), {});

    const auto& request = m_server.requests();
    EXPECT_EQ(event(0), (QJsonObject{{"event", "Output"},
                                     {"properties", QJsonObject{{"App Version", "1.0"},
                                                                {"OS Version", "mine"},
                                                                {"Duration", 0},
                                                                {"token", kToken}}}}));
    EXPECT_EQ(request[0].method, "POST");
    EXPECT_EQ(request[0].path, "/track");
    EXPECT_EQ(request[0].header("Content-Type"), "application/json");
    // Only the token in the body identifies the sender; no authorization header is sent.
    EXPECT_FALSE(request[0].headers.contains("authorization"));
    // Checks the raw text, so a duration of 0 goes out as an integer and not as 0.0.
    EXPECT_TRUE(request[0].body.contains(R"("Duration":0,)"));

    EXPECT_EQ(event(1).value("event").toString(), "Bitly Error");
    settle();
    // After settling, exactly two requests have arrived, so nothing was batched together or sent
    // twice.
    EXPECT_EQ(request.size(), 2u) << "one request per event";
}

TEST_F(HttpEventClientTest, SendsNothingUntilStartedAndConfigured)
{
    struct Case {
        const char* name;
        QUrl root;
        std::optional<QString> token;
    } cases[] = {
        {"never started", kRoot, std::nullopt},
        {"empty token", kRoot, QString()},
        {"empty root", QUrl(), kToken},
    };
    // Each case gets a fresh client and log. A start with an empty token still counts as started,
    // yet it sends nothing and logs nothing either.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        HttpEventClient client(c.root);
        if (c.token)
            client.start(*c.token);
        EXPECT_EQ(client.isStarted(), c.token.has_value());
        client.track(QStringLiteral("Output"), {{"Annotations", 1}});
        settle();
        EXPECT_TRUE(m_server.requests().empty());
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST_F(HttpEventClientTest, FailureIsLoggedWithoutTheTokenAndNotRetried)
{
    m_server.setDefaultResponse({500, "0", "text/plain"});
    LogCapture log;
    HttpEventClient client(kRoot);
    client.start(kToken);
    client.track(QStringLiteral("Output"), {});

    // Waits up to 5 s for the failure line, then settles so a retry would have time to show up as
    // a second request.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.lines().empty(); }, 5000));
    settle();
    EXPECT_EQ(m_server.requests().size(), 1u);
    // The whole log is this one line, so the token appears nowhere in it.
    EXPECT_EQ(
        log.texts(),
        QStringList{"Failed to send Mixpanel event. The server answered with HTTP status 500."});
}

// The program's own road: settings → default client → wire.
TEST_F(HttpEventClientTest, DefaultClientUsesTheSettings)
{
    settings().setValue(keys::mixpanelToken, kToken);
    settings().setValue(keys::mixpanelApiRoot, kRoot.toString());
    // With no client installed, initMixpanel builds its client from the token and API-root
    // settings written just above.
    MixpanelEventt::setClient(nullptr);
    MixpanelEventt::initMixpanel(QStringLiteral("1.0"), QStringLiteral("12"));

    DocumentSummary picture;
    // Input type 4 is reported as "Clipboard".
    picture.inputType = 4;
    picture.markCounts = test::markCounts();
    MixpanelEventt::initForDocument(picture).commitEvent();

    const QJsonObject sent = event(0);
    EXPECT_EQ(sent.value("event").toString(), "Output");
    const QJsonObject properties = sent.value("properties").toObject();
    // 22 properties: the 19 of the "Output" event, "App Version", "OS Version" and "token".
    EXPECT_EQ(properties.size(), 19 + 3) << "the 19, both versions and the token";
    EXPECT_EQ(properties.value("Input Type").toString(), "Clipboard");
    EXPECT_EQ(properties.value("token").toString(), kToken);
    EXPECT_EQ(properties.value("OS Version").toString(), "12");
}

// The Mixpanel flag belongs to Mixpanel alone.
TEST_F(HttpEventClientTest, FlagDoesNotStopSegment)
{
    setDisabled(true);
    ASSERT_TRUE(
        HttpClient::setRouteForTesting(QStringLiteral("api.segment.test"), m_server.baseUrl()));
    settings().setValue(keys::segmentWriteKey, QStringLiteral("wk123"));
    settings().setValue(keys::segmentApiRoot, QStringLiteral("https://api.segment.test"));
    // The fixture's recording client stays installed, so no Mixpanel event can reach the fake
    // server. The single request must be Segment's.
    MixpanelEventt::initMixpanel(QStringLiteral("1.0"), QStringLiteral("12"));

    SegmentAnalytics segment(settings());
    segment.track(analytics::events::captureWindow);
    MixpanelEventt::trackAskForRating(MixpanelEventt::RatingAction::Rate);

    ASSERT_TRUE(m_server.waitForRequests(1));
    settle();
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].path, "/v1/track");
    // The disable flag kept the Mixpanel client from starting, while Segment sent its event.
    EXPECT_FALSE(m_client->isStarted());
}

} // namespace
