// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "sharing/clients/CloudAppClient.h"
#include "support/DigestServer.h"

namespace scrivlet::test {
namespace {

// The address and password the digest server accepts; the password contains a space.
const QString kEmail = QStringLiteral("ada@example.com");
const QString kPassword = QStringLiteral("s3cret pass");

class CloudAppClientTest : public SharingTest {
protected:
    // The client is shared by all tests, so a sign-in still running at the end would carry into
    // the next test.
    void TearDown() override
    {
        EXPECT_FALSE(CloudAppClient::shared().isAuthenticating());
        SharingTest::TearDown();
    }

    // Signs in with the fixed address and waits up to five seconds for the completion, which also
    // records "completion" in m_posted so tests can order it against the notices the client posts.
    std::optional<Error> signIn(const QString& password)
    {
        std::optional<std::optional<Error>> result;
        CloudAppClient::shared().authenticateWithEmail(
            kEmail, password, [&](const std::optional<Error>& e) {
                result = e;
                m_posted.push_back(QStringLiteral("completion"));
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        // The completion's error, or nullopt on success; if it never came, a default Error is
        // returned so a success check fails.
        return result.value_or(Error{});
    }

    // Answers only requests that carry a valid digest response for this address and password.
    DigestServer m_digest{kEmail.toUtf8(), kPassword.toUtf8()};
};

TEST_F(CloudAppClientTest, SignsInThroughTheDigestChallenge)
{
    m_cloud.setHandler([this](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        // Every request passes the digest guard, so the account body is only returned once the
        // challenge has been answered correctly.
        return m_digest.guard(r, json({{"email", "Ada@Example.com"}}));
    });
    LogCapture log;
    EXPECT_EQ(signIn(kPassword), std::nullopt);

    ASSERT_EQ(m_cloud.requests().size(), 2u) << "a challenge, then the answer";
    EXPECT_TRUE(m_cloud.requests()[0].header("authorization").isEmpty())
        << "the password goes only in answer to the challenge";
    EXPECT_EQ(m_cloud.requests()[1].path, "/account");
    EXPECT_EQ(m_cloud.requests()[1].header("accept"), "application/json");
    EXPECT_TRUE(m_cloud.requests()[1].header("authorization").startsWith("Digest "));
    EXPECT_EQ(defaults().stringValue(sharing::keys::cloudAppEmail), kEmail);
    // The stored user name is the server's email with its own casing, not the typed address.
    EXPECT_EQ(defaults().stringValue(sharing::keys::cloudUserName), "Ada@Example.com");
    EXPECT_EQ(m_keychain->entries().value("CloudApp/" + kEmail), kPassword);
    EXPECT_TRUE(CloudAppClient::shared().isLinked());
    EXPECT_EQ(CloudAppClient::shared().user(), "Ada@Example.com");
    // The completion runs before the sign-in notice is posted.
    EXPECT_EQ(m_posted, (std::vector<QString>{"completion", "signIn"}));
    EXPECT_TRUE(log.contains("accountInformationRetrievalSucceeded Ada@Example.com"));
    EXPECT_FALSE(logged(log, kPassword));

    // Another address without a keychain item is not signed in.
    defaults().setValue(sharing::keys::cloudAppEmail, QStringLiteral("bob@example.com"));
    // Being linked depends on a keychain item for the stored address, so changing the address
    // alone unlinks the client.
    EXPECT_FALSE(CloudAppClient::shared().isLinked());
}

TEST_F(CloudAppClientTest, AWrongPasswordFailsWithCodeOneAndSignsOutFirst)
{
    m_cloud.setHandler([this](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
        return m_digest.guard(r, json({{"email", "x"}}));
    });
    LogCapture log;
    const std::optional<Error> error = signIn(QStringLiteral("wrong"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, sharing::serviceErrorDomain);
    EXPECT_EQ(error->code, 1);
    EXPECT_EQ(error->userInfo.value("serviceName"), "CloudApp");
    // A wrong password posts the sign-out notice before the completion, and leaves the keychain
    // and both account settings empty.
    EXPECT_EQ(m_posted, (std::vector<QString>{"signOut", "completion"}));
    EXPECT_TRUE(m_keychain->entries().isEmpty());
    EXPECT_FALSE(defaults().stringValue(sharing::keys::cloudAppEmail).has_value());
    EXPECT_FALSE(defaults().stringValue(sharing::keys::cloudUserName).has_value());
    EXPECT_FALSE(logged(log, QStringLiteral("wrong")));
}

TEST_F(CloudAppClientTest, ServerAndNetworkFailuresMapToTheirCodes)
{
    // A single server error response maps to code 3.
    m_cloud.enqueue({500, "{}"});
    EXPECT_EQ(signIn(kPassword)->code, 3);
    // With reachability forced to online, closing the fake server makes the request fail at the
    // network level, which maps to code 2.
    NetworkReachability::overrideForTesting(true);
    m_cloud.close();
    EXPECT_EQ(signIn(kPassword)->code, 2);
}

TEST_F(CloudAppClientTest, NoKeyringMeansNoSignInAndNothingStoredElsewhere)
{
    m_keychain->setUnavailable(true);
    // Without a keyring the sign-in fails with code 3 before any request is sent, and the address
    // is not saved.
    const std::optional<Error> error = signIn(kPassword);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 3);
    EXPECT_TRUE(m_cloud.requests().empty());
    EXPECT_FALSE(defaults().stringValue(sharing::keys::cloudAppEmail).has_value());
}

TEST_F(CloudAppClientTest, ClassValues)
{
    const ClientClass& cls = CloudAppClient::classValues();
    EXPECT_EQ(cls.displayName, "CloudApp");
    EXPECT_EQ(cls.displayNameForLinkType(0), "CloudApp share page");
    EXPECT_EQ(cls.displayNameForLinkType(1), "Actual image");
    EXPECT_EQ(cls.displayNameForLinkType(2), "Scrivlet share page");
    // A link type outside the table has an empty name.
    EXPECT_EQ(cls.displayNameForLinkType(5), "");
    // The offered list runs service page, share page, actual image, which is not the order of the
    // numeric names above (0 service page, 1 actual image, 2 share page).
    EXPECT_EQ(cls.linkTypes, (std::vector<LinkType>{LinkType::ServicePage, LinkType::SharePage,
                                                    LinkType::ActualImage}));
}

} // namespace
} // namespace scrivlet::test
