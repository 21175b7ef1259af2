// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/SegmentAnalytics.h"
#include "analytics/AnalyticsConstants.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/net/HttpClient.h"
#include "support/FakeHttpServer.h"
#include "support/LogCapture.h"
#include "support/SettingsGuard.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <memory>

using namespace scrivlet;
using scrivlet::test::FakeHttpServer;
using scrivlet::test::LogCapture;
namespace keys = analytics::keys;

namespace {

const QString kWriteKey = QStringLiteral("wk123");
// base64("wk123:"): the write key as user name, no password.
const QByteArray kAuthorization = "Basic d2sxMjM6";
const QString kHost = QStringLiteral("api.segment.test");
const QString kRoot = QStringLiteral("https://api.segment.test");

void settle()
{
    // Gives requests that should not exist 150 ms to arrive before requests are counted.
    QTest::qWait(150);
}

// A Segment instance on its own settings file (reopening it is a restart), with the service host
// routed to a loopback fake server.
class SegmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isListening());
        ASSERT_TRUE(HttpClient::setRouteForTesting(kHost, m_server.baseUrl()));
        // Each test gets its own settings file in a temporary folder. The shared program settings
        // are never touched.
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("d.plist")));
        configure(kWriteKey, kRoot);
    }
    void TearDown() override { HttpClient::clearRoutesForTesting(); }

    void configure(const QString& writeKey, const QString& root)
    {
        // An empty key or an empty root written here is what the unconfigured cases rely on.
        m_defaults->setValue(keys::segmentWriteKey, writeKey);
        m_defaults->setValue(keys::segmentApiRoot, root);
    }
    std::unique_ptr<SegmentAnalytics> make() const
    {
        // Each call builds a new instance on the current settings object, as a fresh launch would.
        return std::make_unique<SegmentAnalytics>(*m_defaults);
    }
    // The program ends and starts again on the same settings file.
    void restart()
    {
        // The old settings object is destroyed before the file is reopened.
        m_defaults.reset();
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("d.plist")));
    }
    QJsonObject body(size_t i) const
    {
        // Waits for request i and returns an empty object if it never arrived, so the test fails
        // on the comparison instead of indexing past the end.
        EXPECT_TRUE(m_server.waitForRequests(i + 1));
        return i < m_server.requests().size() ? m_server.requests()[i].json().object()
                                              : QJsonObject();
    }
    QStringList warnings(const LogCapture& log) const
    {
        QStringList out;
        // Keeps only lines in the analytics category, so log output from other parts of the
        // program cannot disturb the checks.
        for (const LogLine& l : log.lines())
            if (l.category == analytics::logs::category)
                out << l.text;
        return out;
    }

    QTemporaryDir m_dir;
    FakeHttpServer m_server;
    std::unique_ptr<UserDefaults> m_defaults;
};

// ---- Track ----

TEST_F(SegmentTest, TrackPostsTheEventWithBasicAuth)
{
    auto segment = make();
    segment->track(analytics::events::captureCrosshair);

    const QJsonObject sent = body(0);
    const auto& request = m_server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/track");
    // Sends the write key as Basic authorization on every request.
    EXPECT_EQ(request.header("Authorization"), kAuthorization);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // No "userId" while none is known, no "properties" without a dictionary.
    EXPECT_EQ(sent, (QJsonObject{{"anonymousId", segment->anonymousUserID()},
                                 {"event", "capture-crosshair"}}));
}

TEST_F(SegmentTest, PropertiesAreSentWhenGivenEvenEmpty)
{
    auto segment = make();
    segment->track(QStringLiteral("share-copy"), QJsonObject{{"size", 3}});
    segment->track(QStringLiteral("share-copy"), QJsonObject{});

    // A dictionary that is passed is sent even when empty, so the second body has "properties":
    // {}.
    EXPECT_EQ(body(0).value("properties").toObject(), (QJsonObject{{"size", 3}}));
    ASSERT_TRUE(body(1).contains("properties"));
    EXPECT_TRUE(body(1).value("properties").toObject().isEmpty());
}

TEST_F(SegmentTest, EveryNamedEventIsOneRequestWithItsName)
{
    const QStringList expected = {
        "capture-crosshair",  "capture-window",       "capture-clipboard",   "share-upload",
        "share-drag",         "share-save",           "share-copy",          "share-email-image",
        "share-email-link",   "share-imessage-image", "share-imessage-link", "share-twitter-image",
        "share-twitter-link", "share-facebook-image", "share-facebook-link", "upload-dropbox",
        "upload-cloudapp",    "upload-orvelt",
    };
    namespace events = analytics::events;
    const QString sent[] = {
        events::captureCrosshair,   events::captureWindow,      events::captureClipboard,
        events::shareUpload,        events::shareDrag,          events::shareSave,
        events::shareCopy,          events::shareEmailImage,    events::shareEmailLink,
        events::shareIMessageImage, events::shareIMessageLink,  events::shareTwitterImage,
        events::shareTwitterLink,   events::shareFacebookImage, events::shareFacebookLink,
        events::uploadDropbox,      events::uploadCloudApp,     events::uploadOrvelt,
    };
    auto segment = make();
    for (const QString& event : sent)
        segment->track(event);

    // Waits for all 18 requests, then settles so a 19th would show up in the count.
    ASSERT_TRUE(m_server.waitForRequests(size_t(expected.size())));
    settle();
    ASSERT_EQ(m_server.requests().size(), size_t(expected.size()));
    QStringList names;
    for (const auto& request : m_server.requests())
        names << request.json().object().value("event").toString();
    names.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    // Each event is its own connection, so they may arrive in any order.
    EXPECT_EQ(names, sortedExpected);
}

// ---- The anonymous id ----

TEST_F(SegmentTest, AnonymousIdIsMadeOnceAndKeptAcrossLaunches)
{
    // The first instance on an empty settings file makes the id and stores it.
    const QString first = make()->anonymousUserID();
    static const QRegularExpression upperUuid(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // The id is an uppercase UUID in the 8-4-4-4-12 form.
    EXPECT_TRUE(upperUuid.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(m_defaults->stringValue(keys::anonymousId), first);

    restart();
    auto segment = make();
    // After the restart the stored id is read back, not replaced.
    EXPECT_EQ(segment->anonymousUserID(), first);
    segment->track(analytics::events::captureWindow);
    EXPECT_EQ(body(0).value("anonymousId").toString(), first);
}

TEST_F(SegmentTest, StoredIdThatIsNoUuidIsReplaced)
{
    // An empty string, a string that is no UUID, an integer and bytes are each replaced by a new
    // 36-character uppercase id, which is also written back to the settings.
    const Value stored[] = {QString(), QStringLiteral("not-an-id"), 42, QByteArray("x")};
    for (const Value& value : stored) {
        SCOPED_TRACE(value.debugString().toStdString());
        m_defaults->setValue(keys::anonymousId, value);
        const QString id = make()->anonymousUserID();
        EXPECT_EQ(id.size(), 36);
        EXPECT_EQ(id, id.toUpper());
        EXPECT_EQ(m_defaults->value(keys::anonymousId), Value(id));
    }
}

// ---- Identify ----

TEST_F(SegmentTest, IdentifyStoresTheUserIdBeforeSendingAndLaterEventsCarryIt)
{
    auto segment = make();
    segment->identifyWithEmail(QStringLiteral("ada@example.com"), QStringLiteral("u-17"));
    // Stored before the request has gone anywhere.
    EXPECT_EQ(m_defaults->stringValue(keys::userId), "u-17");
    EXPECT_EQ(segment->userID(), "u-17");

    const QJsonObject identify = body(0);
    EXPECT_EQ(m_server.requests()[0].path, "/v1/identify");
    EXPECT_EQ(m_server.requests()[0].header("Authorization"), kAuthorization);
    // The identify body carries the email as a trait and the new user id.
    EXPECT_EQ(identify, (QJsonObject{{"anonymousId", segment->anonymousUserID()},
                                     {"traits", QJsonObject{{"email", "ada@example.com"}}},
                                     {"userId", "u-17"}}));

    segment->track(analytics::events::shareSave);
    // Later track calls carry the stored user id.
    EXPECT_EQ(body(1).value("userId").toString(), "u-17");

    restart();
    auto relaunched = make();
    relaunched->track(analytics::events::shareSave);
    // The user id survives a restart, because it is read from the settings file.
    EXPECT_EQ(body(2).value("userId").toString(), "u-17");
}

TEST_F(SegmentTest, IdentifyWithoutUserIdSendsNoneAndChangesNothing)
{
    // A user id is stored before the cases run, so any change to it would show.
    m_defaults->setValue(keys::userId, QStringLiteral("u-17"));
    struct Case {
        std::optional<QString> email;
        std::optional<QString> userId;
        QJsonObject traits;
    } cases[] = {
        {std::nullopt, std::nullopt, {}},
        {QString(), QString(), {}},
        {QStringLiteral("ada@example.com"), std::nullopt, {{"email", "ada@example.com"}}},
    };
    auto segment = make();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        segment->identifyWithEmail(cases[i].email, cases[i].userId);
        EXPECT_EQ(body(i), (QJsonObject{{"anonymousId", segment->anonymousUserID()},
                                        {"traits", cases[i].traits}}));
        EXPECT_EQ(segment->userID(), "u-17");
        // A missing or empty user id leaves the stored one as it was.
        EXPECT_EQ(m_defaults->stringValue(keys::userId), "u-17");
    }
}

// ---- Failures and configuration ----

TEST_F(SegmentTest, FailedRequestIsLoggedOnceWithoutTheKeyAndNotRetried)
{
    struct Case {
        const char* name = nullptr;
        test::FakeHttpResponse response;
        const char* line = nullptr;
    } cases[] = {
        {"server error",
         {500, R"({"error":"busy"})"},
         "Failed to send Segment event. The server answered with HTTP status 500."},
        {"bad key",
         {401, "{}"},
         "Failed to send Segment event. The server answered with HTTP status 401."},
        {"not JSON",
         {200, "OK", "text/plain"},
         "Failed to send Segment event. The server's reply is not JSON."},
    };
    auto segment = make();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        LogCapture log;
        // Queues one reply for the next request only, so each case sees its own failure.
        m_server.enqueue(cases[i].response);
        segment->track(analytics::events::shareDrag);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings(log).isEmpty(); }, 5000));
        settle();
        // The count grows by exactly one per case, so the failure was not retried.
        EXPECT_EQ(m_server.requests().size(), i + 1) << "one request, no retry";
        EXPECT_EQ(warnings(log), QStringList{QString::fromUtf8(cases[i].line)});
        for (const QString& text : log.texts()) {
            EXPECT_FALSE(text.contains(kWriteKey));
            // mid(6) skips "Basic ", so neither the key nor its encoded form may appear in any log
            // line.
            EXPECT_FALSE(text.contains(QString::fromLatin1(kAuthorization.mid(6))));
        }
    }
}

TEST_F(SegmentTest, UnreachableServerIsLogged)
{
    // With the server closed, the connection itself fails. Only the start of the message is fixed,
    // since the rest comes from the network error.
    m_server.close();
    LogCapture log;
    auto segment = make();
    segment->track(analytics::events::captureClipboard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings(log).isEmpty(); }, 5000));
    EXPECT_TRUE(warnings(log).front().startsWith("Failed to send Segment event. "));
}

TEST_F(SegmentTest, PlainHttpRootIsRefusedAndLogged)
{
    configure(kWriteKey, QStringLiteral("http://api.segment.example"));
    LogCapture log;
    auto segment = make();
    segment->track(analytics::events::captureClipboard);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !warnings(log).isEmpty(); }, 5000));
    // A plain-http root is refused before any connection is made, and the message gives the host.
    EXPECT_EQ(warnings(log),
              QStringList{"Failed to send Segment event. Refusing plain http to "
                          "api.segment.example: the request would carry credentials in the "
                          "clear. Use an https address."});
    EXPECT_TRUE(m_server.requests().empty());
}

TEST_F(SegmentTest, UnconfiguredSendsNothingAndReportsNothing)
{
    // Leaving out either the key or the root counts as not configured.
    const std::pair<QString, QString> cases[] = {{QString(), kRoot}, {kWriteKey, QString()}};
    for (const auto& [key, root] : cases) {
        SCOPED_TRACE(key.toStdString() + " " + root.toStdString());
        configure(key, root);
        LogCapture log;
        auto segment = make();
        EXPECT_FALSE(segment->isConfigured());
        segment->track(analytics::events::captureWindow);
        segment->track(analytics::events::captureWindow, QJsonObject{{"a", 1}});
        segment->identifyWithEmail(QStringLiteral("ada@example.com"), QStringLiteral("u-1"));
        settle();
        // Unconfigured calls send nothing and log nothing, not even a warning.
        EXPECT_TRUE(m_server.requests().empty());
        EXPECT_TRUE(warnings(log).isEmpty());
        // The user id is still kept for when the service is configured.
        EXPECT_EQ(segment->userID(), "u-1");
    }
}

TEST_F(SegmentTest, SharedInstanceIsOneOnTheProgramSettings)
{
    // The guard puts back the ids that the shared instance may write to the program's settings.
    const test::SettingsGuard settings{keys::anonymousId, keys::userId};
    SegmentAnalytics& shared = SegmentAnalytics::sharedInstance();
    // Every call returns the same object.
    EXPECT_EQ(&shared, &SegmentAnalytics::sharedInstance());
    EXPECT_EQ(UserDefaults::standard().stringValue(keys::anonymousId), shared.anonymousUserID());
    // The shared instance uses the program's settings, where no write key is stored, so it is not
    // configured.
    EXPECT_FALSE(shared.isConfigured()) << "the program ships without a write key";
}

} // namespace
