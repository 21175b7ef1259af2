// SPDX-License-Identifier: GPL-3.0-or-later
// The sign-in window with the real web engine, against an https fake of the service's sign-in
// pages on this machine.
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keychain/Keychain.h"
#include "platform/services/keychain/MemoryKeychain.h"
#include "platform/services/net/NetworkReachability.h"
#include "sharing/SharingConstants.h"
#include "sharing/ui/OrveltLoginWindowController.h"
#include "sharing/ui/SignInPage.h"
#include "sharing/ui/SignInPageModule.h"
#include "support/FakeTlsServer.h"
#include "support/SettingsGuard.h"

#include <QWidget>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <memory>

namespace scrivlet::test {
namespace {

// As the program does in its main(): the web engine needs it before the application is made, and
// this runs before the shared test main.
[[maybe_unused]] const bool sharedContexts = [] {
    // This runs during static initialisation, so the attribute is set before main builds the
    // application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Sets the profile and then the title, as the service's page does once the user signed in.
QByteArray signedInPage(const QByteArray& token)
{
    // The script stores the profile in localStorage first and sets the title last. The tests
    // expect the token to be whatever follows "token:", so "Signed in token:web-token-1" hands
    // over "web-token-1". The empty lastName is expected back as no last name.
    return "<html><body style='width:700px;height:640px'><script>"
           "localStorage.firstName = 'Ada'; localStorage.lastName = '';"
           "localStorage.email = 'ada@example.com'; localStorage.userId = 'u-1';"
           "document.title = 'Signed in token:" +
           token + "';</script></body></html>";
}

class WebSignInPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test needs the fake server, and stopping here shows why it could not listen.
        ASSERT_TRUE(m_server.isListening()) << m_server.error().toStdString();
        SignInPageModule::setLocation(QStringLiteral(SCRIVLET_SIGNIN_MODULE));
        // Only the fake server's own certificate is trusted for the pages the module loads.
        SignInPageModule::setTrustedCertificateForTesting(m_server.certificatePem());
        NetworkReachability::overrideForTesting(false);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setValue(sharing::keys::orveltStartPageHost,
                          QStringLiteral("localhost:%1").arg(m_server.port()));
        // The account email key listed in m_settings is named after this host, so the guard
        // restores it too.
        defaults.setValue(sharing::keys::orveltAuthHost, QStringLiteral("auth.orvelt.test"));
    }
    void TearDown() override
    {
        // The window is destroyed before the reachability override is lifted, while the test's
        // settings still hold.
        m_controller.reset();
        NetworkReachability::overrideForTesting(std::nullopt);
    }

    void open()
    {
        QString error;
        // Fails the test, with the module's reason, when the page module cannot be loaded or
        // cannot make a page.
        std::unique_ptr<SignInPage> page = SignInPageModule::createPage(&error);
        ASSERT_NE(page, nullptr) << error.toStdString();
        // Every login the controller reports, success or error, is kept for the test to inspect.
        m_controller = std::make_unique<OrveltLoginWindowController>(
            [this](const OrveltClient::Login& login) { m_reports.push_back(login); },
            std::move(page));
    }

    QString foreign(const char* path) const
    {
        // Another host name for the same server: not the configured one.
        return QStringLiteral("https://127.0.0.1:%1%2")
            .arg(m_server.port())
            .arg(QLatin1String(path));
    }

    FakeTlsResponse serve(const FakeTlsRequest& request)
    {
        const QByteArray path = request.path;
        // A new user's page: the test's own page, plus a Secure session cookie the web engine
        // should send back on the next sign-in.
        if (path == "/create?oauth")
            return {200,
                    m_createPage,
                    "text/html; charset=utf-8",
                    {{"Set-Cookie", "OrveltAuth=session-1; Secure; Path=/"}}};
        // The page a returning user gets. The cookie test reads the cookie header of this request.
        if (path == "/login?oauth")
            return {200, signedInPage("again")};
        // Served to the foreign host: it sets a title that looks like a token, then tells the
        // parent page it is done.
        if (path == "/frame")
            return {200, "<script>document.title = 'token:from-a-frame';"
                         "parent.postMessage('done', '*');</script>"};
        // Sets a token-like title while on the foreign host, then after 300 ms moves to the
        // configured host's signed-in page.
        if (path == "/foreign")
            return {200, "<script>document.title = 'token:from-elsewhere';"
                         "setTimeout(function () { location.href = 'https://localhost:" +
                             QByteArray::number(m_server.port()) +
                             "/signed-in'; }, 300);</script>"};
        if (path == "/signed-in")
            return {200, signedInPage("the-real-one")};
        return {404, "missing"};
    }

    // Declared first so it is destroyed last, after the controller and the server. The keys are
    // then restored once nothing else can write them.
    SettingsGuard m_settings{sharing::keys::orveltStartPageHost, sharing::keys::orveltAuthHost,
                             sharing::keys::haveLoggedInWithOrvelt,
                             QStringLiteral("auth.orvelt.test.OrveltAccountEmail")};
    // Declared before m_server, whose handler reads it, so it outlives the server.
    QByteArray m_createPage;
    FakeTlsServer m_server{[this](const FakeTlsRequest& r) { return serve(r); }};
    std::unique_ptr<OrveltLoginWindowController> m_controller;
    std::vector<OrveltClient::Login> m_reports;
};

TEST_F(WebSignInPageTest, TheServicesPageHandsOverTheTokenAndTheProfile)
{
    m_createPage = signedInPage("web-token-1");
    open();
    // Allows up to 60 seconds for the page to load and the controller to report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.empty(); }, 60000));
    ASSERT_EQ(m_reports.size(), 1u);
    const OrveltClient::Login& login = m_reports[0];
    ASSERT_FALSE(login.error) << login.error->description.toStdString();
    EXPECT_EQ(login.token, QStringLiteral("web-token-1"));
    EXPECT_EQ(login.firstName, QStringLiteral("Ada"));
    EXPECT_EQ(login.lastName, std::nullopt);
    EXPECT_EQ(login.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(login.userId, QStringLiteral("u-1"));
    // The window keeps its own title rather than the page's title, which held the token.
    EXPECT_EQ(m_controller->window()->windowTitle(), QStringLiteral("Orvelt"));
}

TEST_F(WebSignInPageTest, AFrameFromElsewhereCannotSignIn)
{
    // The frame sets its own title first; only then does the page set its own.
    m_createPage = "<html><body><script>"
                   "addEventListener('message', function () {"
                   "  localStorage.email = 'ada@example.com';"
                   "  document.title = 'token:from-the-page'; });"
                   "</script><iframe src='" +
                   foreign("/frame").toUtf8() + "'></iframe></body></html>";
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.empty(); }, 60000));
    ASSERT_FALSE(m_reports[0].error);
    EXPECT_EQ(m_reports[0].token, QStringLiteral("from-the-page"));
    EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(WebSignInPageTest, APageOnAnotherHostCannotSignIn)
{
    m_createPage = "<script>location.href = '" + foreign("/foreign").toUtf8() + "';</script>";
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.empty(); }, 60000));
    ASSERT_FALSE(m_reports[0].error);
    EXPECT_EQ(m_reports[0].token, QStringLiteral("the-real-one"));
    // Checks that the foreign page was really requested; otherwise the test could pass without the
    // engine ever visiting it.
    bool sawForeign = false;
    for (const FakeTlsRequest& r : m_server.requests())
        sawForeign = sawForeign || r.path == "/foreign";
    EXPECT_TRUE(sawForeign);
}

TEST_F(WebSignInPageTest, SigningOutForgetsTheSignInCookie)
{
    const auto keychain = std::make_shared<MemoryKeychain>();
    Keychain::setShared(keychain);
    // revoke() below then works against an in-memory keychain. The login window factory, cookie
    // remover and keychain are reset at the end so later tests start without them.
    OrveltLoginWindowController::install();
    // The sign-in page for a new user sets the cookie; the next sign-in's page gets it back.
    m_createPage = signedInPage("first");
    const auto cookieOfLastSignIn = [&] {
        // "none" means no /login?oauth request was made at all. Otherwise the header comes from
        // the last such request.
        QByteArray cookie = "none";
        for (const FakeTlsRequest& r : m_server.requests()) {
            if (r.path == "/login?oauth")
                cookie = r.header("cookie");
        }
        return cookie;
    };
    const auto signIn = [&] {
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_reports.empty(); }, 60000));
        m_reports.clear();
        m_controller.reset();
    };
    // The first sign-in loads the new-user page and receives the cookie, and the second should
    // send that cookie back.
    signIn();
    signIn();
    EXPECT_EQ(cookieOfLastSignIn(), QByteArray("OrveltAuth=session-1"));
    OrveltClient::shared().revoke();
    // After revoke() the third sign-in's request carries no cookie, so the header read back is
    // empty.
    signIn();
    EXPECT_EQ(cookieOfLastSignIn(), QByteArray());
    OrveltClient::setLoginWindowFactory(nullptr);
    OrveltClient::setCookieRemover(nullptr);
    Keychain::setShared(nullptr);
}

TEST_F(WebSignInPageTest, AnUntrustedCertificateShowsNothing)
{
    // An empty certificate leaves nothing trusted, so the fake server's self-signed certificate is
    // refused.
    SignInPageModule::setTrustedCertificateForTesting(QByteArray());
    m_createPage = signedInPage("never");
    open();
    // The page never loads: the engine turns the handshake down and asks for nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_server.failedHandshakes() > 0; }, 60000));
    // Lets any report already queued arrive before checking that none came.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_reports.empty());
    EXPECT_TRUE(m_server.requests().empty());
}

} // namespace
} // namespace scrivlet::test
