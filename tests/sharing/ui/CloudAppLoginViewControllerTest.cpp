// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "platform/framework/ui/Alert.h"
#include "sharing/clients/CloudAppClient.h"
#include "sharing/ui/CloudAppLoginViewController.h"
#include "support/DigestServer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace scrivlet::test {
namespace {

const QString kEmail = QStringLiteral("ada@example.com");
// The password contains a space.
const QString kPassword = QStringLiteral("s3cret pass");

// Installs itself as the shared presenter while it exists and restores the previous one on
// destruction; it records each alert and answers at once with button 0, so nothing waits on a
// user.
class RecordingAlerts : public AlertPresenter {
public:
    RecordingAlerts() : m_previous(AlertPresenter::shared()) { AlertPresenter::setShared(this); }
    ~RecordingAlerts() override { AlertPresenter::setShared(m_previous); }
    void present(QObject*, const Alert& alert, Answer answer) override
    {
        shown.push_back(alert);
        answer(0);
    }
    std::vector<Alert> shown;

private:
    AlertPresenter* m_previous;
};

// The API answers each request that passes the digest check with the account's email.
class CloudAppSheetTest : public SharingTest {
protected:
    void SetUp() override
    {
        SharingTest::SetUp();
        m_cloud.setHandler([this](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
            return m_digest.guard(r, json({{"email", kEmail}}));
        });
    }
    void TearDown() override
    {
        // Waits for any sign-in still running, so it cannot finish during a later test.
        EXPECT_TRUE(
            QTest::qWaitFor([] { return !CloudAppClient::shared().isAuthenticating(); }, 5000));
        SharingTest::TearDown();
    }

    std::unique_ptr<CloudAppLoginViewController> makeSheet()
    {
        // The completion only counts its calls, so tests can check it runs once and only when the
        // sheet ends.
        return std::make_unique<CloudAppLoginViewController>(nullptr, [this] { ++m_completions; });
    }

    static void type(CloudAppLoginViewController& sheet, const QString& email,
                     const QString& password)
    {
        sheet.emailTextField()->setText(email);
        sheet.passwordField()->setText(password);
    }

    // The digest check accepts only kEmail with kPassword, so "wrong" is turned down.
    DigestServer m_digest{kEmail.toUtf8(), kPassword.toUtf8()};
    RecordingAlerts m_alerts;
    int m_completions = 0;
};

// Per the cases: lower case only, a dotted domain, quoted local parts without spaces, a bracketed
// IPv4 address with parts up to 255, no double dots, no hyphen at either end of a label, and no
// spaces or line breaks around or inside the text.
TEST(CloudAppEmailRule, TheWholeTextMustBeALowerCaseAddressWithADottedDomain)
{
    struct Case {
        const char* email;
        bool valid;
    };
    const Case cases[] = {
        {"ada@example.com", true},
        {"ada.lovelace+notes@mail.example.co.uk", true},
        {"o'brien_{x}~@example-mail.org", true},
        {"\"ada@home\"@example.com", true},
        {"\"ada lovelace\"@example.com", false},
        {"ada@[192.168.0.1]", true},
        {"Ada@example.com", false},
        {"ada@Example.com", false},
        {"a@localhost", false},
        {"", false},
        {"ada@", false},
        {"@example.com", false},
        {"ada@example.com ", false},
        {" ada@example.com", false},
        {"ada@example.com\nmallory@example.com", false},
        {"ada..lovelace@example.com", false},
        {"ada@-example.com", false},
        {"ada@example-.com", false},
        {"ada@[300.1.1.1]", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudAppLoginViewController::isValidEmail(QString::fromUtf8(c.email)), c.valid)
            << c.email;
}

// Sign-in is enabled only for a valid address together with a non-empty password, and the password
// field hides what is typed.
TEST_F(CloudAppSheetTest, SignInIsEnabledOnlyForALowerCaseAddressAndAPassword)
{
    auto sheet = makeSheet();
    EXPECT_FALSE(sheet->loginButton()->isEnabled());
    type(*sheet, kEmail, kPassword);
    EXPECT_TRUE(sheet->loginButton()->isEnabled());
    type(*sheet, QStringLiteral("ada@Example.com"), kPassword);
    EXPECT_FALSE(sheet->loginButton()->isEnabled());
    type(*sheet, kEmail, QString());
    EXPECT_FALSE(sheet->loginButton()->isEnabled());
    EXPECT_EQ(sheet->passwordField()->echoMode(), QLineEdit::Password);
}

TEST_F(CloudAppSheetTest, AWrongPasswordSaysSoAndLeavesTheSheetForAnotherTry)
{
    auto sheet = makeSheet();
    sheet->show();
    type(*sheet, kEmail, QStringLiteral("wrong"));
    LogCapture log;
    sheet->loginButton()->click();
    // While the request runs, the button reads "Signing in…" and it and both fields are disabled.
    EXPECT_EQ(sheet->loginButton()->text(), "Signing in\u2026");
    EXPECT_FALSE(sheet->loginButton()->isEnabled());
    EXPECT_FALSE(sheet->emailTextField()->isEnabled());
    EXPECT_FALSE(sheet->passwordField()->isEnabled());

    // The alert is answered by RecordingAlerts; the sheet then stays open for another try, its
    // controls enabled again and the password kept out of the log.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_alerts.shown.empty(); }, 5000));
    ASSERT_EQ(m_alerts.shown.size(), 1u);
    EXPECT_EQ(m_alerts.shown[0].messageText, "Login Failed");
    EXPECT_EQ(m_alerts.shown[0].informativeText, "The email or password you entered is incorrect.");
    EXPECT_EQ(m_alerts.shown[0].buttons, QStringList{"OK"});
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(m_completions, 0);
    EXPECT_EQ(sheet->loginButton()->text(), "Sign in");
    EXPECT_TRUE(sheet->loginButton()->isEnabled());
    EXPECT_TRUE(sheet->emailTextField()->isEnabled());
    EXPECT_FALSE(logged(log, QStringLiteral("wrong")));

    type(*sheet, kEmail, kPassword);
    sheet->loginButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_completions > 0; }, 5000));
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(CloudAppClient::shared().isLinked());
    // A zero wait runs queued events once, so a second completion call would be counted before the
    // check.
    QTest::qWait(0);
    EXPECT_EQ(m_completions, 1);
}

TEST_F(CloudAppSheetTest, CancelAndEscapeEndTheSheetOnce)
{
    // Cancel and Escape are each checked; a later reject() must not run the completion a second
    // time.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape);
        m_completions = 0;
        auto sheet = makeSheet();
        sheet->show();
        if (escape)
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        else
            sheet->cancelButton()->click();
        EXPECT_EQ(m_completions, 1);
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        sheet->reject();
        EXPECT_EQ(m_completions, 1) << "at most once";
    }
}

// While another sign-in is running, login() changes nothing on the sheet: the button stays enabled
// with "Sign in" and the fields stay editable.
TEST_F(CloudAppSheetTest, ASignInAlreadyRunningLeavesTheSheetFree)
{
    auto sheet = makeSheet();
    type(*sheet, kEmail, kPassword);
    bool first = false;
    CloudAppClient::shared().authenticateWithEmail(
        kEmail, kPassword, [&](const std::optional<Error>&) { first = true; });
    ASSERT_TRUE(CloudAppClient::shared().isAuthenticating());
    sheet->login();
    EXPECT_TRUE(sheet->loginButton()->isEnabled());
    EXPECT_EQ(sheet->loginButton()->text(), "Sign in");
    EXPECT_TRUE(sheet->emailTextField()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return first; }, 5000));
}

} // namespace
} // namespace scrivlet::test
