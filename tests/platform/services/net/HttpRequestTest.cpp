// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/HttpClient.h"
#include "platform/services/net/MultipartForm.h"
#include "platform/services/net/NetworkReachability.h"
#include "support/DigestServer.h"
#include "support/FakeHttpServer.h"

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(HttpClient::setRouteForTesting(QStringLiteral("api.test"), m_api.baseUrl()));
        ASSERT_TRUE(
            HttpClient::setRouteForTesting(QStringLiteral("files.test"), m_files.baseUrl()));
        NetworkReachability::overrideForTesting(false);
    }
    void TearDown() override
    {
        HttpClient::clearRoutesForTesting();
        NetworkReachability::overrideForTesting(std::nullopt);
    }

    static HttpReply send(HttpClient& client, const HttpRequest& request)
    {
        std::optional<HttpReply> reply;
        client.send(request, [&](const HttpReply& r) { reply = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, 5000));
        return reply.value_or(HttpReply{});
    }

    FakeHttpServer m_api;
    FakeHttpServer m_files;
    HttpClient m_client{QUrl(QStringLiteral("https://api.test"))};
};

TEST_F(HttpRequestTest, CredentialsGoOnlyToTheApiHost)
{
    m_client.setBearerToken(QStringLiteral("t0ken"));
    HttpRequest toApi;
    toApi.path = QStringLiteral("/items");
    toApi.query = QStringLiteral("a=1&b=x%20y");
    HttpRequest elsewhere;
    elsewhere.method = "PUT";
    elsewhere.url = QUrl(QStringLiteral("https://files.test/upload?k=v"));
    elsewhere.body = "data";

    EXPECT_TRUE(send(m_client, toApi).ok());
    EXPECT_TRUE(send(m_client, elsewhere).ok());
    EXPECT_EQ(m_api.requests().at(0).path, "/items?a=1&b=x%20y");
    EXPECT_EQ(m_api.requests().at(0).header("authorization"), "Bearer t0ken");
    EXPECT_EQ(m_files.requests().at(0).method, "PUT");
    EXPECT_EQ(m_files.requests().at(0).path, "/upload?k=v");
    EXPECT_EQ(m_files.requests().at(0).body, "data");
    EXPECT_TRUE(m_files.requests().at(0).header("authorization").isEmpty());
}

TEST_F(HttpRequestTest, DigestIsAnsweredOnceAndATurnedDownPasswordIsReported)
{
    DigestServer digest("ada", "right");
    m_api.setHandler([&](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        return digest.guard(r, FakeHttpResponse{200, R"({"ok":true})"});
    });
    HttpRequest request;
    request.path = QStringLiteral("/account");

    m_client.setDigestCredentials(QStringLiteral("ada"), QStringLiteral("right"));
    const HttpReply good = send(m_client, request);
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.status, 200);

    HttpClient wrong(QUrl(QStringLiteral("https://api.test")));
    wrong.setDigestCredentials(QStringLiteral("ada"), QStringLiteral("wrong"));
    const size_t before = m_api.requests().size();
    const HttpReply bad = send(wrong, request);
    EXPECT_TRUE(bad.hasError(HttpReply::ErrorCode::AuthenticationRejected));
    EXPECT_EQ(bad.failure, HttpReply::Failure::AuthenticationRejected);
    EXPECT_EQ(m_api.requests().size() - before, 2u) << "one answer, no retries";
    EXPECT_FALSE(bad.error->description.contains(QStringLiteral("wrong")));

    // No digest answer to another host, whoever asks.
    m_files.setHandler([&](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        return digest.guard(r, FakeHttpResponse{});
    });
    HttpRequest foreign;
    foreign.url = QUrl(QStringLiteral("https://files.test/x"));
    EXPECT_EQ(send(m_client, foreign).status, 401);
    EXPECT_EQ(m_files.requests().size(), 1u);
}

struct FailureCase {
    const char* name;
    bool offline;
    bool hang;
    HttpReply::Failure failure;
};

class HttpFailureTest : public HttpRequestTest,
                        public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailureTest, SaysWhyNothingCameBackWithoutNamingTheAddress)
{
    const FailureCase& c = GetParam();
    NetworkReachability::overrideForTesting(c.offline);
    HttpRequest request;
    request.path = QStringLiteral("/v3/shorten");
    request.query = QStringLiteral("access_token=SECRET");
    request.timeoutMs = 200;
    if (c.hang) {
        FakeHttpResponse hang;
        hang.hang = true;
        m_api.enqueue(hang);
    } else {
        m_api.close();
    }
    const HttpReply reply = send(m_client, request);
    EXPECT_EQ(reply.failure, c.failure);
    EXPECT_TRUE(reply.hasError(HttpReply::ErrorCode::Network));
    EXPECT_FALSE(reply.error->description.contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(reply.error->description.contains(QStringLiteral("127.0.0.1")));
}

const FailureCase kFailures[] = {
    {"Refused", false, false, HttpReply::Failure::Other},
    {"Offline", true, false, HttpReply::Failure::Offline},
    {"NoAnswerInTime", false, true, HttpReply::Failure::TimedOut},
};

INSTANTIATE_TEST_SUITE_P(Failures, HttpFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpRequestTest, KeepsTheReplyHeaders)
{
    m_api.enqueue(
        FakeHttpResponse{303, "", "text/plain", {{"Location", "https://api.test/items/1"}}});
    HttpRequest request;
    request.path = QStringLiteral("/form");
    const HttpReply reply = send(m_client, request);
    EXPECT_EQ(reply.status, 303);
    EXPECT_EQ(reply.header("Location"), "https://api.test/items/1");
    EXPECT_EQ(m_api.requests().size(), 1u) << "redirects are not followed";
}

TEST(MultipartFormTest, EscapesNamesSoTheyCannotEndTheirHeader)
{
    MultipartForm form;
    form.addField(QStringLiteral("key"), QStringLiteral("items/${filename}"));
    form.addFile(QStringLiteral("file"), "DATA", QStringLiteral("a\"b\r\nContent-Type: evil.png"),
                 "image/png");
    FakeHttpRequest request;
    request.headers.insert("content-type", form.contentType());
    request.body = form.body();
    const std::vector<MultipartPart> parts = parseMultipart(request);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].disposition, "form-data; name=\"key\"");
    EXPECT_EQ(parts[0].data, "items/${filename}");
    EXPECT_EQ(parts[1].disposition,
              "form-data; name=\"file\"; filename=\"a%22b%0D%0AContent-Type: evil.png\"");
    EXPECT_EQ(parts[1].contentType, "image/png");
    EXPECT_EQ(parts[1].data, "DATA");
}

TEST(HttpRequestFormTest, EncodesEveryReservedCharacter)
{
    EXPECT_EQ(HttpRequest::encodeForm(
                  {{QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1:5/a?b=c&d")},
                   {QStringLiteral("x y"), QStringLiteral("+é")}}),
              "redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fa%3Fb%3Dc%26d&x%20y=%2B%C3%A9");
}

} // namespace
} // namespace scrivlet::test
