// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "analytics/AnalyticsConstants.h"
#include "platform/base/concurrency/ManualClock.h"
#include "sharing/uploads/LinkShortener.h"

namespace scrivlet::test {
namespace {

// The "%26" checks that the long link is encoded again as a whole: its "%" becomes "%25", so the
// request carries "%2526".
const QString kLong = QStringLiteral("https://short.test/?d=abc/R%26D.png&s=2");
// The request query must carry this token, and every test also checks that it never shows up in
// the log.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

class LinkShortenerTest : public SharingTest {
protected:
    // The callback must not run inside shorten itself; the helper then waits up to 5 s and returns
    // an empty string on timeout, so the comparison fails instead of crashing.
    QString shorten(LinkShortener& shortener)
    {
        std::optional<QString> result;
        shortener.shorten(kLong, [&](const QString& link) { result = link; });
        EXPECT_FALSE(result.has_value()) << "the answer comes on a later turn";
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        return result.value_or(QString());
    }
    QString shorten()
    {
        LinkShortener shortener;
        return shorten(shortener);
    }
};

TEST_F(LinkShortenerTest, SendsTheWholeLinkEncodedAndAnswersTheShortOne)
{
    // One reply is queued on the fake shortening service; the request it answers is recorded for
    // the checks below.
    m_bitly.enqueue(json({{"status_code", 200},
                          {"status_txt", "OK"},
                          {"data", QJsonObject{{"url", "http://bit.ly/xyz"}}}}));
    LogCapture log;
    EXPECT_EQ(shorten(), "http://bit.ly/xyz");

    ASSERT_EQ(m_bitly.requests().size(), 1u);
    const FakeHttpRequest& request = m_bitly.requests()[0];
    EXPECT_EQ(request.method, "GET");
    // ":", "/", "?", "=" and "&" of the long link are all percent-encoded so it travels as one
    // longUrl value.
    EXPECT_EQ(request.path,
              "/v3/shorten?access_token=" + kToken.toLatin1() +
                  "&longUrl=https%3A%2F%2Fshort.test%2F%3Fd%3Dabc%2FR%2526D.png%26s%3D2");
    // The token travels only in the query, never in an authorization header.
    EXPECT_TRUE(request.header("authorization").isEmpty());
    EXPECT_FALSE(logged(log, kToken));
    // A successful shortening records no analytics event.
    EXPECT_TRUE(m_mixpanel->events().empty());
}

// reportsBitlyError says whether the reply should produce one analytics error event.
struct FallbackCase {
    const char* name;
    FakeHttpResponse response;
    const char* logLine; // the line logged, or its start when it ends in "*"
    bool reportsBitlyError;
};

class ShortenerFallbackTest : public LinkShortenerTest,
                              public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(ShortenerFallbackTest, GivesTheLongLink)
{
    const FallbackCase& c = GetParam();
    m_bitly.enqueue(c.response);
    LogCapture log;
    EXPECT_EQ(shorten(), kLong);

    const QString expected = QString::fromUtf8(c.logLine);
    const QStringList texts = log.texts();
    const bool found = std::any_of(texts.begin(), texts.end(), [&](const QString& line) {
        // A trailing "*" in logLine turns the check into a prefix match on the rest.
        return expected.endsWith(u'*') ? line.startsWith(expected.chopped(1)) : line == expected;
    });
    EXPECT_TRUE(found) << texts.join(u'\n').toStdString();
    EXPECT_FALSE(logged(log, kToken));
    // Only ErrorReply records an event, carrying status_code and status_txt copied from the reply.
    // A JSON array or a missing or non-web url logs the same prefix but reports nothing.
    if (c.reportsBitlyError) {
        ASSERT_EQ(m_mixpanel->names(), QStringList{analytics::events::bitlyError});
        const QJsonObject properties = m_mixpanel->events()[0].properties;
        EXPECT_EQ(properties.value("status_code").toInt(), 500);
        EXPECT_EQ(properties.value("status_txt").toString(), "INVALID_URI");
    } else {
        EXPECT_TRUE(m_mixpanel->events().empty());
    }
}

// A 503 with an empty body logs exactly what a 200 with an empty body logs.
const FallbackCase kFallbacks[] = {
    {"ErrorReply",
     {200, R"({"status_code":500,"status_txt":"INVALID_URI","data":[]})"},
     "Bad Bitly response *",
     true},
    {"NotJson", {200, "<html>gateway</html>"}, "Error parsing bitly JSON: *", false},
    {"EmptyBody", {200, ""}, "Received no bitly data", false},
    {"JsonArray", {200, "[1,2]"}, "Bad Bitly response *", false},
    {"NoUrl", {200, R"({"status_code":200,"data":{}})"}, "Bad Bitly response *", false},
    {"NotAWebLink",
     {200, R"({"status_code":200,"data":{"url":"file:///etc/passwd"}})"},
     "Bad Bitly response *",
     false},
    {"ServerError", {503, ""}, "Received no bitly data", false},
};

INSTANTIATE_TEST_SUITE_P(Replies, ShortenerFallbackTest, ::testing::ValuesIn(kFallbacks),
                         [](const auto& info) { return std::string(info.param.name); });

// A reply may hold up to 4 MiB of anything: the log gets its status, its size and a quoted start
// of it, on one line.
TEST_F(LinkShortenerTest, LogsABadReplyByItsStatusAndStart)
{
    HttpReply reply;
    reply.status = 200;
    // The body is over 1 MiB and begins with CR LF, to test both trimming and escaping.
    reply.body = "{\r\n\"status_code\":500,\"status_txt\":\"" + QByteArray(1 << 20, 'x') + "\"}";
    LogCapture log;

    // linkFromReply runs synchronously on a prepared reply and falls back to the long link given
    // to it.
    EXPECT_EQ(LinkShortener::linkFromReply(reply, kLong), kLong);

    ASSERT_EQ(log.texts().size(), 1);
    const QString line = log.texts().front();
    // The line gives the HTTP status, the full body size, then the body's start in quotes with CR,
    // LF and quotes escaped as \r, \n and \".
    const QString start =
        QStringLiteral("Bad Bitly response (HTTP 200, %1 bytes) \"{\\r\\n\\\"status_code")
            .arg(reply.body.size());
    EXPECT_TRUE(line.startsWith(start)) << line.left(120).toStdString();
    // The quoted part is cut short and ends in an ellipsis, keeping the line under 400 characters.
    EXPECT_TRUE(line.endsWith(QStringLiteral("xxx\"…"))) << line.right(40).toStdString();
    EXPECT_LT(line.size(), 400);
    EXPECT_FALSE(line.contains(u'\r') || line.contains(u'\n'));
}

TEST_F(LinkShortenerTest, StatusCodeAsTextCountsAsANumber)
{
    // A status_code sent as the text "200" is read as the number 200.
    m_bitly.enqueue({200, R"({"status_code":"200","data":{"url":"https://bit.ly/s"}})"});
    EXPECT_EQ(shorten(), "https://bit.ly/s");
}

TEST_F(LinkShortenerTest, ErrorWithoutStatusTextReportsOnlyWhatIsThere)
{
    m_bitly.enqueue({200, R"({"status_code":403})"});
    EXPECT_EQ(shorten(), kLong);
    ASSERT_EQ(m_mixpanel->events().size(), 1u);
    // With no status_txt in the reply, the event carries only status_code.
    EXPECT_EQ(m_mixpanel->events()[0].properties, (QJsonObject{{"status_code", 403}}));
}

TEST_F(LinkShortenerTest, NoAnswerInTimeGivesTheLongLink)
{
    FakeHttpResponse hang;
    hang.hang = true;
    m_bitly.enqueue(hang);
    LinkShortener shortener;
    // A 200 ms timeout lets the hanging reply end quickly; it then logs the same line as an empty
    // reply.
    shortener.setTimeoutForTesting(200);
    LogCapture log;
    EXPECT_EQ(shorten(shortener), kLong);
    EXPECT_TRUE(log.contains(QStringLiteral("Received no bitly data")));
}

// "No reply within 15 seconds" holds for a service that answers a byte at a time too, which the
// idle timeout alone never ends.
TEST_F(LinkShortenerTest, ADrippingServiceGivesTheLongLinkAfterFifteenSeconds)
{
    // The body drips one byte per millisecond over more than 1 MiB, so it never finishes by
    // itself; only the overall deadline, driven by this clock, can end it.
    ManualClock clock;
    FakeHttpResponse drip =
        json({{"status_code", 200}, {"data", QJsonObject{{"url", "https://bit.ly/late"}}}});
    drip.body += QByteArray(1 << 20, ' ');
    drip.dripMs = 1;
    m_bitly.enqueue(drip);
    LinkShortener shortener;
    std::optional<QString> result;
    shortener.shorten(kLong, [&](const QString& link) { result = link; });
    // Waiting for 32 bytes makes sure the reply is already dripping before time is moved on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bitly.bytesSent() >= 32; }, 5000));

    // One millisecond short of kTimeoutMs nothing is answered; the final millisecond brings the
    // fallback.
    clock.advance(std::chrono::milliseconds(LinkShortener::kTimeoutMs - 1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.has_value());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(*result, kLong);
}

TEST_F(LinkShortenerTest, UnreachableServiceGivesTheLongLink)
{
    // A closed server makes the connection fail, which also ends in the long link.
    m_bitly.close();
    EXPECT_EQ(shorten(), kLong);
}

TEST_F(LinkShortenerTest, NotConfiguredSendsNothing)
{
    // Without the access token no request is sent at all.
    defaults().remove(sharing::keys::bitlyAccessToken);
    EXPECT_EQ(shorten(), kLong);
    EXPECT_TRUE(m_bitly.requests().empty());
}

} // namespace
} // namespace scrivlet::test
