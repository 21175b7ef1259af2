// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "platform/base/concurrency/ManualClock.h"
#include "sharing/UploadService.h"
#include "sharing/clients/OrveltClient.h"

namespace scrivlet::test {
namespace {

// The email stored here also names the keychain entry, as "auth.orvelt.test.Orvelt/<email>".
const QString kEmailKey = QStringLiteral("auth.orvelt.test.OrveltAccountEmail");
const QString kFirstKey = QStringLiteral("auth.orvelt.test.OrveltAccountFirstName");
const QString kLastKey = QStringLiteral("auth.orvelt.test.OrveltAccountLastName");
const QString kUserIdKey = QStringLiteral("auth.orvelt.test.OrveltAccountUserID");

// A sign-in window that only records: the test reports for it.
struct FakeWindows {
    // Each entry is the completion handed to the factory; calling it stands in for the window
    // finishing a sign-in or cancel.
    std::vector<OrveltClient::LoginCompletion> reports;
    // QPointer turns null when the client deletes a window, which lets tests see the release.
    std::vector<QPointer<QObject>> windows;
};

class OrveltClientTest : public SharingTest {
protected:
    // The factory and cookie remover are static on OrveltClient; TearDown resets them to nullptr
    // so no later test calls into a destroyed fixture.
    void SetUp() override
    {
        SharingTest::SetUp();
        // The client takes ownership of the returned window; the test keeps only a QPointer to it.
        OrveltClient::setLoginWindowFactory([this](OrveltClient::LoginCompletion completion) {
            m_windows.reports.push_back(std::move(completion));
            auto window = std::make_unique<QObject>();
            m_windows.windows.emplace_back(window.get());
            return window;
        });
        OrveltClient::setCookieRemover([this](const QString& name, const QUrl& url) {
            m_removedCookies.emplace_back(name, url);
        });
    }
    void TearDown() override
    {
        OrveltClient::setLoginWindowFactory(nullptr);
        OrveltClient::setCookieRemover(nullptr);
        SharingTest::TearDown();
    }

    static OrveltClient& client() { return OrveltClient::shared(); }

    // Every successful sign-in here carries token "tok-9"; the email is optional so tests can pass
    // none or an empty one.
    static OrveltClient::Login signedIn(std::optional<QString> email)
    {
        OrveltClient::Login login;
        login.token = QStringLiteral("tok-9");
        login.firstName = QStringLiteral("Ada");
        login.email = std::move(email);
        login.userId = QStringLiteral("u-1");
        return login;
    }

    ManualClock m_clock;
    FakeWindows m_windows;
    std::vector<std::pair<QString, QUrl>> m_removedCookies;
};

TEST_F(OrveltClientTest, ClassValuesAndTheSelectedService)
{
    // Service type 3 maps to the Orvelt class and 4 to none.
    const ClientClass* cls = Client::clientClassForSerivceType(3);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->serviceType, ServiceType::Orvelt);
    EXPECT_EQ(cls->displayName, QStringLiteral("Orvelt"));
    EXPECT_EQ(cls->linkTypes, std::vector<LinkType>{LinkType::ServicePage});
    EXPECT_EQ(cls->linkTypeKey, QStringLiteral("kOrveltLinkTypeKey"));
    // Link type 0 has a display name; 2 gives an empty string.
    EXPECT_EQ(cls->displayNameForLinkType(0), QStringLiteral("Orvelt link"));
    EXPECT_EQ(cls->displayNameForLinkType(2), QString());
    EXPECT_EQ(cls->serviceImageLeft, QStringLiteral("Service Orvelt Left"));
    EXPECT_EQ(cls->serviceImageCentered, QStringLiteral("Service Orvelt Centered"));
    defaults().setValue(sharing::keys::uploadServiceType, 3);
    // Storing type 3 as the upload service makes selectedClient return this shared client.
    EXPECT_EQ(Client::selectedClient(), &client());
    EXPECT_EQ(Client::clientClassForSerivceType(4), nullptr);
}

TEST_F(OrveltClientTest, EverySettingItNeedsIsNamedWhenEmpty)
{
    EXPECT_TRUE(client().missingSettings().isEmpty());
    defaults().remove(sharing::keys::amazonS3Host);
    defaults().remove(sharing::keys::orveltStartPageHost);
    // Missing settings are listed in a fixed order, start page host before S3 host, not in the
    // order they were removed.
    EXPECT_EQ(client().missingSettings(),
              (QStringList{sharing::keys::orveltStartPageHost, sharing::keys::amazonS3Host}));
}

TEST_F(OrveltClientTest, LinkedTakesTheStoredEmailAndItsToken)
{
    EXPECT_FALSE(client().isLinked());
    linkOrvelt(QStringLiteral("ada@example.com"), QStringLiteral("tok"));
    EXPECT_EQ(client().keychainAccessTokenKey(),
              QStringLiteral("auth.orvelt.test.Orvelt/ada@example.com"));
    EXPECT_EQ(client().accessToken(), QStringLiteral("tok"));
    EXPECT_TRUE(client().isLinked());
    EXPECT_EQ(client().user(), QStringLiteral("ada@example.com"));
    // A token under another account's name does not count.
    defaults().setValue(kEmailKey, QStringLiteral("bob@example.com"));
    // The token is looked up under the key built from the stored email, so pointing the email at
    // an account without a token unlinks.
    EXPECT_FALSE(client().isLinked());
}

TEST_F(OrveltClientTest, SavingWritesOnlyTheGivenFieldsAndSignsIn)
{
    defaults().setValue(kLastKey, QStringLiteral("Lovelace"));
    const size_t identifies = segmentServer().requests().size();
    // Fields passed as nullopt are left alone: the last name set above stays and the user ID stays
    // absent.
    EXPECT_FALSE(client().saveAccessToken(QStringLiteral("tok"), QStringLiteral("Ada"),
                                          std::nullopt, QStringLiteral("ada@example.com"),
                                          std::nullopt));
    EXPECT_EQ(defaults().stringValue(kFirstKey), QStringLiteral("Ada"));
    EXPECT_EQ(defaults().stringValue(kLastKey), QStringLiteral("Lovelace"));
    EXPECT_EQ(defaults().stringValue(kUserIdKey), std::nullopt);
    EXPECT_EQ(m_keychain->string(QStringLiteral("auth.orvelt.test.Orvelt/ada@example.com")),
              QStringLiteral("tok"));
    EXPECT_TRUE(client().isLinked());
    EXPECT_EQ(m_posted, std::vector<QString>{QStringLiteral("signIn")});
    // The identify request is awaited by count: the server may already hold earlier requests, so
    // one more than before is expected.
    ASSERT_TRUE(segmentServer().waitForRequests(identifies + 1));
    EXPECT_EQ(segmentServer().requests().back().path, "/v1/identify");
}

TEST_F(OrveltClientTest, RevokeKeepsTheNamesAndForgetsTokenEmailAndCookie)
{
    linkOrvelt();
    defaults().setValue(kFirstKey, QStringLiteral("Ada"));
    defaults().setValue(kUserIdKey, QStringLiteral("u-1"));
    // revoke clears the email and the keychain token but keeps names and user ID, removes the
    // OrveltAuth cookie for the login URL, and posts signOut.
    client().revoke();
    EXPECT_FALSE(client().isLinked());
    EXPECT_EQ(defaults().stringValue(kEmailKey), std::nullopt);
    EXPECT_EQ(defaults().stringValue(kFirstKey), QStringLiteral("Ada"));
    EXPECT_EQ(defaults().stringValue(kUserIdKey), QStringLiteral("u-1"));
    EXPECT_EQ(m_keychain->string(QStringLiteral("auth.orvelt.test.Orvelt/ada@example.com")),
              std::nullopt);
    ASSERT_EQ(m_removedCookies.size(), 1u);
    EXPECT_EQ(m_removedCookies[0].first, QStringLiteral("OrveltAuth"));
    EXPECT_EQ(m_removedCookies[0].second,
              QUrl(QStringLiteral("https://www.orvelt.test/login?oauth")));
    EXPECT_EQ(m_posted, std::vector<QString>{QStringLiteral("signOut")});
}

TEST_F(OrveltClientTest, StartPageDependsOnAnEarlierSignIn)
{
    // false gives the create page and true the login page.
    EXPECT_EQ(OrveltClient::startPageUrl(false),
              QUrl(QStringLiteral("https://www.orvelt.test/create?oauth")));
    EXPECT_EQ(OrveltClient::startPageUrl(true),
              QUrl(QStringLiteral("https://www.orvelt.test/login?oauth")));
}

TEST_F(OrveltClientTest, ASignInSavesTheAccountReportsOnceAndLetsTheWindowGoLater)
{
    std::vector<std::optional<Error>> outcomes;
    // One window opens through the factory and stays as loginWindowController until released.
    client().authenticateWithCompletion(
        [&](const std::optional<Error>& e) { outcomes.push_back(e); });
    ASSERT_EQ(m_windows.reports.size(), 1u);
    EXPECT_EQ(client().loginWindowController(), m_windows.windows[0].data());
    m_windows.reports[0](signedIn(QStringLiteral("ada@example.com")));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0]);
    EXPECT_TRUE(client().isLinked());
    EXPECT_EQ(client().accessToken(), QStringLiteral("tok-9"));
    // A second report (a cancel when the window closes) reaches nobody.
    OrveltClient::Login cancel;
    cancel.error = Error(QStringLiteral("OrveltLogin"), 4, QStringLiteral("Login canceled"));
    // The completion has already run once, so this cancel must not reach it again.
    m_windows.reports[0](cancel);
    EXPECT_EQ(outcomes.size(), 1u);
    // After a successful sign-in the window is kept for kLoginReleaseDelayMs: one millisecond
    // before, it is still there; at the delay it is deleted.
    m_clock.advance(std::chrono::milliseconds(OrveltClient::kLoginReleaseDelayMs - 1));
    EXPECT_NE(client().loginWindowController(), nullptr);
    m_clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(client().loginWindowController(), nullptr);
    EXPECT_TRUE(m_windows.windows[0].isNull());
}

TEST_F(OrveltClientTest, ATokenWithoutAnEmailIsAFailedSignIn)
{
    linkOrvelt(QStringLiteral("old@example.com"), QStringLiteral("old-token"));
    // Both a missing email and an empty one end in an OrveltLogin error with code 66.
    for (const std::optional<QString>& email :
         {std::optional<QString>(), std::optional<QString>(QString())}) {
        std::optional<std::optional<Error>> outcome;
        client().authenticateWithCompletion([&](const std::optional<Error>& e) { outcome = e; });
        // back() is the window opened in this same iteration.
        m_windows.reports.back()(signedIn(email));
        ASSERT_TRUE(outcome.has_value());
        ASSERT_TRUE(outcome->has_value());
        EXPECT_EQ((*outcome)->domain, QStringLiteral("OrveltLogin"));
        EXPECT_EQ((*outcome)->code, 66);
    }
    // The earlier account keeps its token; nothing was announced.
    EXPECT_EQ(m_keychain->string(QStringLiteral("auth.orvelt.test.Orvelt/old@example.com")),
              QStringLiteral("old-token"));
    EXPECT_TRUE(m_posted.empty());
}

TEST_F(OrveltClientTest, ANewSignInReplacesTheWindowAndKeepsItPastTheEarlierRelease)
{
    std::vector<std::optional<Error>> first;
    client().authenticateWithCompletion([&](const std::optional<Error>& e) { first.push_back(e); });
    m_windows.reports[0](signedIn(QStringLiteral("ada@example.com")));
    // Starting a new sign-in deletes the earlier window at once rather than waiting for its
    // release.
    client().authenticateWithCompletion({});
    ASSERT_EQ(m_windows.windows.size(), 2u);
    EXPECT_TRUE(m_windows.windows[0].isNull());
    QObject* second = m_windows.windows[1].data();
    // Past the first sign-in's release, the second window stays.
    m_clock.advance(std::chrono::milliseconds(OrveltClient::kLoginReleaseDelayMs + 1));
    EXPECT_EQ(client().loginWindowController(), second);
    // Finishes the second sign-in.
    m_windows.reports[1](signedIn(QStringLiteral("ada@example.com")));
}

TEST_F(OrveltClientTest, QuittingLetsAnOpenSignInWindowGo)
{
    // The client outlives the application object; a window kept past it would take its web page
    // past the web engine's profile.
    client().authenticateWithCompletion({});
    ASSERT_EQ(m_windows.windows.size(), 1u);
    ASSERT_FALSE(m_windows.windows[0].isNull());
    // Emitting aboutToQuit through the meta-object lets the open window go at once, without
    // waiting for any delay.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_EQ(client().loginWindowController(), nullptr);
    EXPECT_TRUE(m_windows.windows[0].isNull());
}

TEST_F(OrveltClientTest, TheEditorsSignInOpensTheWindowAndACancelShowsNothing)
{
    // With Orvelt selected, UploadService hands the sign-in to this client.
    defaults().setValue(sharing::keys::uploadServiceType, 3);
    UploadService service;
    std::optional<Uploader::SignInOutcome> outcome;
    std::optional<Error> error;
    service.signIn(nullptr, [&](Uploader::SignInOutcome o, const std::optional<Error>& e) {
        outcome = o;
        error = e;
    });
    ASSERT_EQ(m_windows.reports.size(), 1u);
    OrveltClient::Login cancel;
    cancel.error = Error(QStringLiteral("OrveltLogin"), 4, QStringLiteral("Login canceled"));
    // A cancel (code 4) gives NotSignedIn with no error, so nothing is shown to the user.
    m_windows.reports[0](cancel);
    EXPECT_EQ(outcome, Uploader::SignInOutcome::NotSignedIn);
    EXPECT_FALSE(error);

    outcome.reset();
    service.signIn(nullptr,
                   [&](Uploader::SignInOutcome o, const std::optional<Error>&) { outcome = o; });
    // The second window reports success: the outcome and the service state both become SignedIn.
    m_windows.reports[1](signedIn(QStringLiteral("ada@example.com")));
    EXPECT_EQ(outcome, Uploader::SignInOutcome::SignedIn);
    EXPECT_EQ(service.selectedServiceState(), Uploader::ServiceState::SignedIn);
}

} // namespace
} // namespace scrivlet::test
