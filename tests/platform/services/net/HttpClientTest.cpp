// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/HttpClient.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/services/net/FloodServer.h"
#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QThread>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <thread>

using namespace scrivlet;
using scrivlet::test::FakeHttpResponse;
using scrivlet::test::FakeHttpServer;
using scrivlet::test::FloodServer;
using Code = HttpReply::ErrorCode;

namespace {

const QJsonDocument kBody(QJsonObject{{"event", "capture-window"}, {"count", 2}});

// Posts and runs the event loop until the reply is in.
HttpReply post(HttpClient& client, const QString& path = QStringLiteral("/v1/track"),
               const QJsonDocument& body = kBody)
{
    std::optional<HttpReply> reply;
    client.postJson(path, body, [&](const HttpReply& r) { reply = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    return reply.value_or(HttpReply{});
}

// Gives a retry, if there were one, the time to arrive.
void settle()
{
    QTest::qWait(150);
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.isListening()); }
    void TearDown() override { HttpClient::clearRoutesForTesting(); }

    QUrl serverUrl(const QString& path = QString()) const
    {
        QUrl url = m_server.baseUrl();
        url.setPath(path);
        return url;
    }

    FakeHttpServer m_server;
};

TEST_F(HttpClientTest, PostsJsonWithBasicAuthOnTheWire)
{
    m_server.enqueue({200, R"({"success":true})"});
    HttpClient client(serverUrl(QStringLiteral("/api/")));
    client.setBasicAuth(QStringLiteral("wk123"), QString());
    client.setExpectsJsonReply(true);

    const HttpReply reply = post(client);

    ASSERT_EQ(m_server.requests().size(), 1u);
    const auto& request = m_server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/v1/track");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    // base64("wk123:")
    EXPECT_EQ(request.header("Authorization"), "Basic d2sxMjM6");
    EXPECT_EQ(request.json(), kBody);

    EXPECT_TRUE(reply.ok());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, R"({"success":true})");
    ASSERT_TRUE(reply.json.has_value());
    EXPECT_EQ(reply.json->object().value("success"), QJsonValue(true));
}

TEST_F(HttpClientTest, SendsNoAuthorizationOrAcceptUnlessAsked)
{
    HttpClient client(serverUrl());
    const HttpReply reply = post(client, QStringLiteral("/track"),
                                 QJsonDocument(QJsonArray{QJsonObject{{"event", "Output"}}}));

    ASSERT_EQ(m_server.requests().size(), 1u);
    const auto& request = m_server.requests().front();
    EXPECT_EQ(request.path, "/track");
    EXPECT_FALSE(request.headers.contains("authorization"));
    EXPECT_FALSE(request.headers.contains("accept"));
    EXPECT_EQ(request.json().array().size(), 1);
    EXPECT_TRUE(reply.ok());
}

// ---- What an answer turns into ----

struct OutcomeCase {
    const char* name;
    FakeHttpResponse response;
    bool expectsJson;
    std::optional<Code> error;
    const char* description; // expected error text, when there is one
    bool parsesAsJson;
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpOutcomeTest : public HttpClientTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HttpOutcomeTest, BecomesTheReplyAfterOneRequest)
{
    const OutcomeCase& c = GetParam();
    m_server.setDefaultResponse(c.response);
    HttpClient client(serverUrl());
    client.setBasicAuth(QStringLiteral("wk123"), QString());
    client.setExpectsJsonReply(c.expectsJson);

    const HttpReply reply = post(client);
    settle();

    EXPECT_EQ(m_server.requests().size(), 1u) << "no retry, no redirect";
    EXPECT_EQ(reply.status, c.response.status);
    EXPECT_EQ(reply.body, c.response.body);
    EXPECT_EQ(reply.json.has_value(), c.parsesAsJson);
    if (!c.error) {
        EXPECT_TRUE(reply.ok()) << reply.error->description.toStdString();
        return;
    }
    ASSERT_TRUE(reply.error.has_value());
    EXPECT_EQ(reply.error->domain, HttpReply::errorDomain);
    EXPECT_EQ(reply.error->code, int(*c.error));
    EXPECT_EQ(reply.error->description, QString::fromUtf8(c.description));
}

const OutcomeCase kOutcomes[] = {
    {"JsonObject", {200, R"({"success":true})"}, true, std::nullopt, "", true},
    {"JsonArray", {201, "[1,2]"}, true, std::nullopt, "", true},
    {"EmptyBodyExpectingJson", {200, ""}, true, std::nullopt, "", false},
    {"TextNotExpectingJson", {200, "1", "text/plain"}, false, std::nullopt, "", false},
    {"TextExpectingJson",
     {200, "1", "text/plain"},
     true,
     Code::NotJson,
     "The server's reply is not JSON.",
     false},
    {"ServerError",
     {500, R"({"error":"busy"})"},
     true,
     Code::Status,
     "The server answered with HTTP status 500.",
     true},
    {"Unauthorized",
     {401, "no"},
     false,
     Code::Status,
     "The server answered with HTTP status 401.",
     false},
    {"RedirectNotFollowed",
     {302, "", "text/plain", {{"Location", "/elsewhere"}}},
     false,
     Code::Status,
     "The server answered with HTTP status 302.",
     false},
};

INSTANTIATE_TEST_SUITE_P(Answers, HttpOutcomeTest, ::testing::ValuesIn(kOutcomes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RefusesAReplyLargerThanTheLimit)
{
    m_server.setDefaultResponse({200, QByteArray(HttpClient::kMaxReplyBytes + 1, ' ')});
    HttpClient client(serverUrl());

    const HttpReply reply = post(client);

    EXPECT_TRUE(reply.hasError(Code::TooLarge));
    EXPECT_EQ(reply.error->description, "The server's reply is larger than 4 MiB.");
    EXPECT_TRUE(reply.body.isEmpty());
}

// ---- Hostile answers ----

// A server that floods its answer, huge by its own word or without end. A client that reads in
// bounded pieces takes no more than about the limit while it reads nothing (TCP holds the server
// back), then refuses the reply as too large; one that lets Qt buffer whatever comes keeps
// taking for as long as the server sends.
struct FloodCase {
    const char* name;
    QByteArray head;
    QByteArray piece;
};

void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.name;
}

// The most the two ends' kernels may hold of a connection on this machine: the largest receive
// and send buffers TCP may grow to.
qint64 kernelBufferBytes()
{
    qint64 total = 0;
    for (const char* path : {"/proc/sys/net/ipv4/tcp_rmem", "/proc/sys/net/ipv4/tcp_wmem"}) {
        QFile file(QString::fromLatin1(path));
        const QList<QByteArray> fields = file.open(QIODevice::ReadOnly)
                                             ? file.readAll().simplified().split(' ')
                                             : QList<QByteArray>();
        total += fields.size() == 3 ? fields[2].toLongLong() : qint64(32) << 20;
    }
    return total;
}

class HttpFloodTest : public HttpClientTest, public ::testing::WithParamInterface<FloodCase> {
protected:
    void SetUp() override
    {
        QSslConfiguration trusting = m_defaultTls;
        trusting.addCaCertificate(FloodServer::certificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(m_defaultTls); }

    const QSslConfiguration m_defaultTls = QSslConfiguration::defaultConfiguration();
};

TEST_P(HttpFloodTest, TakesNoMoreThanTheLimitAndRefusesTheReply)
{
    const FloodCase& c = GetParam();
    FloodServer server(c.head, c.piece);
    ASSERT_TRUE(server.isListening());
    HttpClient client(server.baseUrl());
    std::optional<HttpReply> reply;
    client.postJson(QStringLiteral("/t"), kBody, [&](const HttpReply& r) { reply = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.bytesSent() > 0; }, 5000));

    // The program is busy elsewhere: the event loop does not run until TCP has held the server
    // back for a while, or it has sent more than a bounded client can have taken.
    const qint64 bound = HttpClient::kMaxReplyBytes + kernelBufferBytes();
    constexpr qint64 kHeldBackMs = 300;
    const QDeadlineTimer deadline(10'000);
    while (server.msSinceLastSend() < kHeldBackMs && server.bytesSent() <= bound &&
           !deadline.hasExpired())
        std::this_thread::yield();
    EXPECT_LE(server.bytesSent(), bound);
    EXPECT_GE(server.msSinceLastSend(), kHeldBackMs) << "the server was never held back";

    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    ASSERT_TRUE(reply->hasError(Code::TooLarge));
    EXPECT_EQ(reply->error->description, "The server's reply is larger than 4 MiB.");
    EXPECT_TRUE(reply->body.isEmpty());
    EXPECT_LE(server.bytesSent(), bound);
}

const QByteArray kFloodData(qsizetype(64) << 10, '7');

const FloodCase kFloods[] = {
    {"FiveGigabytesDeclared",
     "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5000000000\r\n\r\n",
     kFloodData},
    // Refused at the head: nothing of the body need come.
    {"FiveGigabytesDeclaredThenSilence",
     "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5000000000\r\n\r\n",
     QByteArray()},
    {"EndlessChunks",
     "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n",
     "10000\r\n" + kFloodData + "\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Floods, HttpFloodTest, ::testing::ValuesIn(kFloods),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Deadlines ----

// A server that answers one byte at a time is never idle long enough for the idle timeout; the
// overall deadline ends the request, after the answer time plus the time the body takes on a
// slow uplink, or after the request's own deadline.
struct DeadlineCase {
    const char* name;
    qsizetype bodyBytes;
    int ownDeadlineMs;
    int expectedMs;
};

void PrintTo(const DeadlineCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpDeadlineTest : public HttpClientTest,
                         public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P(HttpDeadlineTest, EndsADrippingAnswerAsTimedOut)
{
    const DeadlineCase& c = GetParam();
    ManualClock clock;
    FakeHttpResponse drip{200, QByteArray(1 << 20, 'x'), "text/plain"};
    drip.dripMs = 1;
    m_server.setDefaultResponse(drip);
    HttpClient client(serverUrl());
    HttpRequest request;
    request.method = c.bodyBytes > 0 ? "POST" : "GET";
    request.path = QStringLiteral("/slow");
    request.body = QByteArray(c.bodyBytes, 'b');
    request.deadlineMs = c.ownDeadlineMs;
    std::optional<HttpReply> reply;
    client.send(request, [&](const HttpReply& r) { reply = r; });
    // The server has the whole request and has begun to answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.bytesSent() >= 32; }, 5000));

    clock.advance(std::chrono::milliseconds(c.expectedMs - 1));
    QCoreApplication::processEvents();
    EXPECT_FALSE(reply.has_value()) << "ended before its deadline";
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
    EXPECT_TRUE(reply->hasError(Code::Network));
    EXPECT_EQ(reply->failure, HttpReply::Failure::TimedOut);
    EXPECT_EQ(reply->error->description, "The server did not answer in time.");
    EXPECT_TRUE(reply->body.isEmpty());
}

const DeadlineCase kDeadlines[] = {
    {"Request", 0, 0, 120'000},
    // 1 MiB at 256 KiB/s: four seconds more.
    {"UploadOfOneMebibyte", 1 << 20, 0, 124'000},
    {"OwnDeadline", 1 << 20, 15'000, 15'000},
};

INSTANTIATE_TEST_SUITE_P(Deadlines, HttpDeadlineTest, ::testing::ValuesIn(kDeadlines),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, ReportsARefusedConnectionWithoutStatus)
{
    const QUrl url = serverUrl();
    m_server.close();
    HttpClient client(url);

    const HttpReply reply = post(client);

    EXPECT_TRUE(reply.hasError(Code::Network));
    EXPECT_EQ(reply.status, 0);
    EXPECT_FALSE(reply.error->description.isEmpty());
}

// ---- Addresses ----

struct AddressCase {
    const char* name;
    const char* root;
    const char* path;
    Code error;
    const char* description;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class HttpAddressTest : public HttpClientTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(HttpAddressTest, IsRefusedBeforeSendingAndReportedLater)
{
    const AddressCase& c = GetParam();
    HttpClient client{QUrl(QString::fromUtf8(c.root))};
    client.setBasicAuth(QStringLiteral("wk123"), QStringLiteral("pw"));

    std::optional<HttpReply> reply;
    client.postJson(QString::fromUtf8(c.path), kBody, [&](const HttpReply& r) { reply = r; });
    EXPECT_FALSE(reply.has_value()) << "the completion runs on a later turn, like an answer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));

    ASSERT_TRUE(reply->error.has_value());
    EXPECT_EQ(reply->error->code, int(c.error));
    EXPECT_EQ(reply->error->description, QString::fromUtf8(c.description));
    EXPECT_EQ(reply->status, 0);
    EXPECT_TRUE(m_server.requests().empty());
}

const AddressCase kRefusedAddresses[] = {
    {"PlainHttpToAnotherHost", "http://analytics.example.com/api", "/v1/track",
     Code::InsecureAddress,
     "Refusing plain http to analytics.example.com: the request would carry credentials in the "
     "clear. Use an https address."},
    {"Empty", "", "/v1/track", Code::InvalidAddress,
     "The service address is not an http or https address."},
    {"NotWeb", "ftp://127.0.0.1/", "/v1/track", Code::InvalidAddress,
     "The service address is not an http or https address."},
    {"NoHost", "https:///v1", "/v1/track", Code::InvalidAddress,
     "The service address is not an http or https address."},
    {"UserInfo", "https://key:secret@api.example.com", "/v1/track", Code::InvalidAddress,
     "The service address must not hold a user name or password."},
    {"RelativePath", "https://api.example.com", "v1/track", Code::InvalidAddress,
     "The request path must start with \"/\"."},
};

INSTANTIATE_TEST_SUITE_P(Refused, HttpAddressTest, ::testing::ValuesIn(kRefusedAddresses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, AllowsPlainHttpOnThisMachineOnly)
{
    struct Case {
        QString host;
        bool loopback;
    } cases[] = {{"localhost", true},    {"LOCALHOST", true},
                 {"127.0.0.1", true},    {"127.1.2.3", true},
                 {"::1", true},          {"10.0.0.1", false},
                 {"example.com", false}, {"localhost.example.com", false}};
    for (const auto& c : cases)
        EXPECT_EQ(HttpClient::isLoopbackHost(c.host), c.loopback) << c.host.toStdString();

    HttpClient client(QUrl(QStringLiteral("http://localhost:%1").arg(m_server.port())));
    EXPECT_TRUE(post(client).ok());
    EXPECT_EQ(m_server.requests().size(), 1u);
}

// ---- Test routes ----

TEST_F(HttpClientTest, RouteSendsAServiceHostToTheFakeServer)
{
    ASSERT_TRUE(HttpClient::setRouteForTesting(QStringLiteral("API.Service.Test"),
                                               serverUrl(QStringLiteral("/prefix"))));
    HttpClient client(QUrl(QStringLiteral("https://api.service.test/v2")));
    client.setBasicAuth(QStringLiteral("wk123"), QString());

    EXPECT_TRUE(post(client, QStringLiteral("/ping")).ok());

    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests().front().path, "/prefix/v2/ping");
    EXPECT_EQ(m_server.requests().front().header("Authorization"), "Basic d2sxMjM6");
}

TEST_F(HttpClientTest, RouteOnlyLeadsToThisMachine)
{
    const QString host = QStringLiteral("api.service.test");
    EXPECT_FALSE(HttpClient::setRouteForTesting(host, QUrl(QStringLiteral("https://example.com"))));
    EXPECT_FALSE(HttpClient::setRouteForTesting(host, QUrl(QStringLiteral("ftp://127.0.0.1:21"))));
    EXPECT_FALSE(HttpClient::setRouteForTesting(QString(), serverUrl()));

    // With no route, a plain http address for the host is refused rather than sent anywhere.
    HttpClient client(QUrl(QStringLiteral("http://api.service.test")));
    EXPECT_TRUE(post(client).hasError(Code::InsecureAddress));
    EXPECT_TRUE(m_server.requests().empty());
}

// ---- Lifetime and thread ----

TEST_F(HttpClientTest, DeliversOnTheMainThread)
{
    HttpClient client(serverUrl());
    QThread* thread = nullptr;
    client.postJson(QStringLiteral("/t"), kBody,
                    [&](const HttpReply&) { thread = QThread::currentThread(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread != nullptr; }, 5000));
    EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(HttpClientTest, DropsTheReplyOfAClientThatHasGone)
{
    bool called = false;
    auto client = std::make_unique<HttpClient>(serverUrl());
    client->postJson(QStringLiteral("/t"), kBody, [&](const HttpReply&) { called = true; });
    auto refused = std::make_unique<HttpClient>(QUrl());
    refused->postJson(QStringLiteral("/t"), kBody, [&](const HttpReply&) { called = true; });
    client.reset();
    refused.reset();

    settle();
    EXPECT_FALSE(called);
}

} // namespace
