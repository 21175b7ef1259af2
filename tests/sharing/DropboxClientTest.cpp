// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "sharing/ServiceError.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/clients/DropboxClient.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

namespace scrivlet::test {
namespace {

class DropboxClientTest : public SharingTest {
protected:
    // Any sign-in left running would stay on the shared client and fail the next test's check.
    void TearDown() override
    {
        // The client lives for the process: no sign-in may stay running into the next test.
        EXPECT_FALSE(DropboxClient::shared().isAuthenticating());
        // Puts back the ten-minute limit (600000 ms) on the shared session, because one test
        // shortens it to 100 ms.
        DropboxSession::shared().setSignInTimeLimitForTesting(10 * 60 * 1000);
        SharingTest::TearDown();
    }

    // Plays the browser: Dropbox sends it back to the redirect address with `query`.
    static void returnFromBrowser(const QUrl& authorize, const QString& query)
    {
        // The redirect address is read fully decoded from the authorize URL, so its own characters
        // come back intact before the new query replaces any existing one.
        const QUrlQuery params(authorize);
        QUrl back(params.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        back.setQuery(query);
        QNetworkAccessManager nam;
        // A real HTTP GET reaches the client's local listener just as the browser's redirect
        // would.
        QNetworkReply* reply = nam.get(QNetworkRequest(back));
        // An ASSERT inside this void helper only leaves the helper; the calling test carries on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 5000));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        delete reply;
    }

    void serveAccount(int tokenStatus = 200, int accountStatus = 200)
    {
        // Answers the token exchange with new access and refresh tokens valid for 14400 seconds,
        // and the account lookup with a display name, each with the given status; other paths get
        // no prepared answer.
        m_dropboxApi.setHandler([=](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
            if (r.path == "/oauth2/token")
                return json({{"access_token", "at-new"},
                             {"refresh_token", "rt-new"},
                             {"expires_in", 14400}},
                            tokenStatus);
            if (r.path == "/2/users/get_current_account")
                return json({{"name", QJsonObject{{"display_name", "Ada Lovelace"}}}},
                            accountStatus);
            return std::nullopt;
        });
    }
};

TEST_F(DropboxClientTest, SignsInThroughTheBrowserWithPkce)
{
    serveAccount();
    LogCapture log;
    std::vector<std::optional<Error>> results;
    DropboxClient::shared().authenticateCompletion(
        [&](const std::optional<Error>& e) { results.push_back(e); });
    // Starting a sign-in hands exactly one URL to the browser before the call returns.
    ASSERT_EQ(m_opened.size(), 1u);

    const QUrl authorize = m_opened[0];
    EXPECT_EQ(authorize.scheme(), "https");
    EXPECT_EQ(authorize.host(), "www.dropbox.test");
    EXPECT_EQ(authorize.path(), "/oauth2/authorize");
    const QUrlQuery params(authorize);
    EXPECT_EQ(params.queryItemValue("client_id"), "abc123");
    EXPECT_EQ(params.queryItemValue("response_type"), "code");
    EXPECT_EQ(params.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(params.queryItemValue("token_access_type"), "offline");
    const QUrl redirect(params.queryItemValue("redirect_uri", QUrl::FullyDecoded));
    // The redirect goes to a loopback listener, so the browser's return reaches this process.
    EXPECT_EQ(redirect.host(), "127.0.0.1");

    // The state value from the authorize URL is echoed back; any other value is refused, as a
    // later test shows.
    returnFromBrowser(authorize, "code=C0DE&state=" + params.queryItemValue("state"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !results.empty(); }, 5000));
    EXPECT_EQ(results, (std::vector<std::optional<Error>>{std::nullopt}));

    // The code went back with the verifier whose hash the authorize page got, and no secret.
    ASSERT_EQ(m_dropboxApi.requests().size(), 2u);
    // The first API request is the form-encoded token exchange.
    const QUrlQuery form(QString::fromLatin1(m_dropboxApi.requests()[0].body));
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(form.queryItemValue("code"), "C0DE");
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect.toString());
    EXPECT_FALSE(form.hasQueryItem("client_secret"));
    // Recomputes the S256 challenge: SHA-256 of the verifier, base64url-encoded without trailing
    // padding. It must equal the challenge the authorize URL carried.
    const QByteArray challenge =
        QCryptographicHash::hash(form.queryItemValue("code_verifier").toLatin1(),
                                 QCryptographicHash::Sha256)
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    EXPECT_EQ(challenge, params.queryItemValue("code_challenge").toLatin1());

    // The second request fetches the account with the new access token.
    EXPECT_EQ(m_dropboxApi.requests()[1].header("authorization"), "Bearer at-new");
    EXPECT_EQ(defaults().stringValue(sharing::keys::dropboxUserName), "Ada Lovelace");
    EXPECT_TRUE(DropboxClient::shared().isLinked());
    // The refresh token is stored under "Dropbox/" followed by the app key.
    EXPECT_TRUE(m_keychain->entries().value("Dropbox/abc123").contains("rt-new"));
    EXPECT_EQ(m_posted, (std::vector<QString>{"signIn"}));
    EXPECT_TRUE(log.contains("authHelperStateChangedNotification"));
    EXPECT_FALSE(logged(log, "at-new"));
    EXPECT_FALSE(logged(log, "C0DE"));

    // Revoking clears the user name and the keychain item and posts the sign-out notice.
    DropboxClient::shared().revoke();
    EXPECT_FALSE(DropboxClient::shared().isLinked());
    EXPECT_FALSE(defaults().stringValue(sharing::keys::dropboxUserName).has_value());
    EXPECT_TRUE(m_keychain->entries().isEmpty());
    EXPECT_EQ(m_posted, (std::vector<QString>{"signIn", "signOut"}));
}

TEST_F(DropboxClientTest, ASecondSignInWhileOneRunsIsDroppedWithoutACall)
{
    serveAccount();
    int first = 0;
    int second = 0;
    DropboxClient::shared().authenticateCompletion([&](const std::optional<Error>&) { ++first; });
    DropboxClient::shared().authenticateCompletion([&](const std::optional<Error>&) { ++second; });
    // The second call neither opens another browser page nor, as checked below, ever gets its
    // completion called.
    ASSERT_EQ(m_opened.size(), 1u) << "only one browser sign-in starts";
    returnFromBrowser(m_opened[0],
                      "code=C&state=" + QUrlQuery(m_opened[0]).queryItemValue("state"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first == 1; }, 5000));
    // The extra wait gives a late call to the second completion a chance to show up.
    QTest::qWait(20);
    EXPECT_EQ(second, 0);
    // Revoking leaves the shared client unlinked for the tests that follow.
    DropboxClient::shared().revoke();
}

TEST_F(DropboxClientTest, ASignInLeftUnfinishedEndsWithAnErrorAndCanStartAgain)
{
    // With a 100 ms limit and no return from the browser, the sign-in ends on its own with code 3.
    DropboxSession::shared().setSignInTimeLimitForTesting(100);
    std::optional<Error> result;
    DropboxClient::shared().authenticateCompletion(
        [&](const std::optional<Error>& e) { result = e; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->domain, sharing::serviceErrorDomain);
    EXPECT_EQ(result->code, 3);
    EXPECT_EQ(ServiceError::serviceName(*result), "Dropbox");
    // Once timed out, the client is free again, so the second attempt opens a second browser page.
    EXPECT_FALSE(DropboxClient::shared().isAuthenticating());

    DropboxClient::shared().authenticateCompletion(
        [&](const std::optional<Error>& e) { result = e; });
    EXPECT_EQ(m_opened.size(), 2u);
    // Waiting for the second attempt to time out as well leaves no sign-in running for the
    // teardown check.
    result.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
}

TEST_F(DropboxClientTest, AnAccountFailureSignsOutBeforeTheCompletion)
{
    // The token exchange succeeds but the account lookup answers 401; this gives code 1, and the
    // sign-out notice comes before the completion.
    serveAccount(200, 401);
    std::optional<Error> result;
    DropboxClient::shared().authenticateCompletion([&](const std::optional<Error>& e) {
        result = e;
        m_posted.push_back(QStringLiteral("completion"));
    });
    returnFromBrowser(m_opened[0],
                      "code=C&state=" + QUrlQuery(m_opened[0]).queryItemValue("state"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->code, 1);
    EXPECT_EQ(m_posted, (std::vector<QString>{"signOut", "completion"}));
    EXPECT_FALSE(DropboxClient::shared().isLinked());
}

TEST_F(DropboxClientTest, AWrongStateIsRefused)
{
    std::optional<Error> result;
    DropboxClient::shared().authenticateCompletion(
        [&](const std::optional<Error>& e) { result = e; });
    // A state that does not match the one sent ends with code 3, and the code is never sent for
    // exchange.
    returnFromBrowser(m_opened[0], QStringLiteral("code=C&state=forged"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->code, 3);
    EXPECT_TRUE(m_dropboxApi.requests().empty()) << "the code is not exchanged";
}

TEST_F(DropboxClientTest, NotConfiguredSaysSoWithoutOpeningTheBrowser)
{
    // Without an app key, the completion is called before the call returns, so no wait is needed.
    defaults().remove(sharing::keys::dropboxAppKey);
    std::optional<Error> result;
    DropboxClient::shared().authenticateCompletion(
        [&](const std::optional<Error>& e) { result = e; });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->code, 3);
    EXPECT_TRUE(result->description.contains("not configured"));
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(DropboxClientTest, AnExpiredTokenIsRefreshedBeforeUse)
{
    // The stored tokens expired ten seconds ago, so using them forces a refresh first.
    const QJsonObject tokens{{"access_token", "old"},
                             {"refresh_token", "rt1"},
                             {"expires_at", double(QDateTime::currentSecsSinceEpoch() - 10)}};
    m_keychain->setString("Dropbox/abc123", QString::fromUtf8(QJsonDocument(tokens).toJson()));
    // Drops the session's in-memory tokens so it reads the keychain item just written.
    DropboxSession::shared().forgetCachedTokensForTesting();
    // The refresh reply carries a new access token but no refresh token.
    m_dropboxApi.enqueue(json({{"access_token", "fresh"}, {"expires_in", 14400}}));
    std::optional<QString> token;
    DropboxSession::shared().authorize(
        [&](const std::optional<QString>& t, const std::optional<Error>&) {
            // A missing token becomes "none" so the wait below ends either way.
            token = t.value_or("none");
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return token.has_value(); }, 5000));
    EXPECT_EQ(*token, "fresh");
    const QUrlQuery form(QString::fromLatin1(m_dropboxApi.requests()[0].body));
    EXPECT_EQ(form.queryItemValue("grant_type"), "refresh_token");
    EXPECT_EQ(form.queryItemValue("refresh_token"), "rt1");
    // The refresh reply had no refresh token, so the stored rt1 is kept.
    EXPECT_TRUE(m_keychain->entries().value("Dropbox/abc123").contains("rt1"))
        << "the refresh token stays";
}

// One row: the underlying error's domain and code, and the code each service maps it to.
struct MappingCase {
    const char* name;
    QString domain;
    int code;
    int dropbox;
    int cloudApp;
};

class ServiceErrorMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ServiceErrorMappingTest, FollowsEachServicesTable)
{
    const MappingCase& c = GetParam();
    const Error underlying{c.domain, c.code, QStringLiteral("x")};
    const Error dropbox = DropboxClient::serviceErrorForError(underlying);
    EXPECT_EQ(dropbox.domain, "se.kestov.Vorn");
    EXPECT_EQ(dropbox.code, c.dropbox);
    EXPECT_EQ(dropbox.userInfo.value("serviceName"), "Dropbox");
    // The mapped error carries no description of its own; the underlying "x" is not copied.
    EXPECT_FALSE(dropbox.hasDescription());
    const Error cloudApp = CloudAppClient::serviceErrorForError(underlying);
    EXPECT_EQ(cloudApp.code, c.cloudApp);
    EXPECT_EQ(cloudApp.userInfo.value("serviceName"), "CloudApp");
}

// The same underlying error can map differently per service: 401 gives Dropbox 1 but CloudApp 3,
// and -1012 gives Dropbox 3 but CloudApp 1.
const MappingCase kMappings[] = {
    {"Unauthorized", ServiceError::httpStatusDomain, 401, 1, 3},
    {"Offline", ServiceError::urlLoadingDomain, -1009, 2, 2},
    {"HostNotFound", ServiceError::urlLoadingDomain, -1003, 3, 2},
    {"CredentialsTurnedDown", ServiceError::urlLoadingDomain, -1012, 3, 1},
    {"ServerError", ServiceError::httpStatusDomain, 500, 3, 3},
    {"TimedOut", ServiceError::urlLoadingDomain, -1001, 3, 3},
    // Codes of another domain never count, however they collide.
    {"QtCodeCollision", QStringLiteral("HTTP"), 401, 3, 3},
};

// Each row's name becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Errors, ServiceErrorMappingTest, ::testing::ValuesIn(kMappings),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace scrivlet::test
