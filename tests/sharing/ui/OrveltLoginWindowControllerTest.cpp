// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "platform/base/geometry/Rect.h"
#include "sharing/ui/OrveltLoginWindowController.h"
#include "sharing/ui/OrveltWindowGrowth.h"
#include "sharing/ui/SignInPage.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <map>

namespace scrivlet::test {
namespace {

// A page that answers scripts from a table, on a later turn as a web engine does, and whose
// address and title the test sets.
class FakeSignInPage final : public SignInPage {
public:
    // Kept behind a shared_ptr that the fixture and each page both hold, so the loads, stops and
    // scripts a page saw can still be read after the controller and its page are destroyed, and a
    // second open() appends to the same lists.
    struct Record {
        std::vector<QUrl> loads;
        int stops = 0;
        std::vector<QString> scripts;
    };

    FakeSignInPage(std::shared_ptr<Record> record, std::map<QString, QVariant> answers)
        : m_record(std::move(record)), m_answers(std::move(answers)), m_view(new QWidget)
    {
    }
    // Deletes the view only while it still exists and has no parent. A view that was reparented
    // belongs to its parent's tree, and the QPointer turns null if that tree already deleted it,
    // so the widget is never deleted twice.
    ~FakeSignInPage() override
    {
        if (m_view && !m_view->parent())
            delete m_view.data();
    }

    QWidget* view() override { return m_view; }
    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void load(const QUrl& url) override
    {
        m_record->loads.push_back(url);
        m_url = url;
    }
    void stop() override { ++m_record->stops; }
    QUrl url() const override { return m_url; }
    // Looks the script up verbatim, so a script missing from the table answers an invalid
    // QVariant. The answer is posted through a zero-delay single-shot timer and arrives on a later
    // event-loop turn, never inside this call. Because the timer is bound to m_context, an answer
    // still queued when the page is destroyed is dropped.
    void evaluate(const QString& script, std::function<void(const QVariant&)> result) override
    {
        m_record->scripts.push_back(script);
        const auto found = m_answers.find(script);
        const QVariant value = found == m_answers.end() ? QVariant() : found->second;
        QTimer::singleShot(0, &m_context, [result, value] { result(value); });
    }

    // What the web engine would do.
    void show(const QUrl& url, const QString& title)
    {
        // The address is set before the title handler runs, so a handler that calls url() sees the
        // page that the title belongs to.
        m_url = url;
        // Handlers stay empty until the controller calls setHandlers, so each call is guarded.
        if (m_handlers.titleChanged)
            m_handlers.titleChanged(title);
    }
    void finishLoad()
    {
        if (m_handlers.loadFinished)
            m_handlers.loadFinished(true);
    }
    // Only evaluate calls made after this one see the new value.
    void setAnswer(const QString& script, const QVariant& value) { m_answers[script] = value; }

private:
    std::shared_ptr<Record> m_record;
    std::map<QString, QVariant> m_answers;
    QPointer<QWidget> m_view;
    QUrl m_url;
    Handlers m_handlers;
    // Context object for the queued answers: it dies with the page, which cancels every answer not
    // yet delivered.
    QObject m_context;
};

// Answers for the four localStorage reads. lastName is a null QString, and passing QString() for
// `email` makes that read empty too.
std::map<QString, QVariant> profile(const QVariant& email = QStringLiteral("ada@example.com"))
{
    return {{"localStorage.firstName", QStringLiteral("Ada")},
            {"localStorage.lastName", QString()},
            {"localStorage.email", email},
            {"localStorage.userId", QStringLiteral("u-1")}};
}

// An https address on the service's own host, so a title shown with it may hand over a token.
const QUrl kServicePage(QStringLiteral("https://www.orvelt.test/welcome"));

class OrveltLoginWindowControllerTest : public SharingTest {
protected:
    // A window around a fake page with `answers`.
    void open(std::map<QString, QVariant> answers = profile())
    {
        // Each call builds a new page on the same m_record. m_page points into a page that the
        // controller now owns, so it is valid only while m_controller lives.
        auto page = std::make_unique<FakeSignInPage>(m_record, std::move(answers));
        m_page = page.get();
        // Every Login is appended, error or success, so the tests check both the count and the
        // order of reports.
        m_controller = std::make_unique<OrveltLoginWindowController>(
            [this](const OrveltClient::Login& login) { m_reports.push_back(login); },
            std::move(page));
    }

    // Profile answers arrive on later turns, so this runs the event loop until `count` reports
    // exist or 5000 ms pass.
    bool waitForReports(size_t count)
    {
        return QTest::qWaitFor([&] { return m_reports.size() >= count; }, 5000);
    }

    std::shared_ptr<FakeSignInPage::Record> m_record = std::make_shared<FakeSignInPage::Record>();
    FakeSignInPage* m_page = nullptr;
    std::unique_ptr<OrveltLoginWindowController> m_controller;
    std::vector<OrveltClient::Login> m_reports;
};

// A first window loads the create page, and only a window opened after a sign-in has succeeded
// loads the login page, so this test covers both starts.
TEST_F(OrveltLoginWindowControllerTest, StartsOnTheCreatePageUntilOneSignInAndKeepsItsTitle)
{
    open();
    ASSERT_EQ(m_record->loads.size(), 1u);
    EXPECT_EQ(m_record->loads[0], QUrl(QStringLiteral("https://www.orvelt.test/create?oauth")));
    EXPECT_TRUE(m_controller->window()->isVisible());
    // Only the service page's title carries the token, and the report waits for the profile reads.
    m_page->show(kServicePage, QStringLiteral("Welcome token:abc"));
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(m_controller->window()->windowTitle(), QStringLiteral("Orvelt"));
    m_controller.reset();
    // A new controller after a successful sign-in starts on the login page, not the create page.
    open();
    EXPECT_EQ(m_record->loads.back(), QUrl(QStringLiteral("https://www.orvelt.test/login?oauth")));
}

TEST_F(OrveltLoginWindowControllerTest, TheServicePageHandsOverTheTokenAndTheProfile)
{
    open();
    // The token is taken after the last "token:" in the title, so "x token:secret-token" gives
    // "secret-token".
    m_page->show(kServicePage, QStringLiteral("a token:x token:secret-token"));
    // The token is found and the page stopped at once, before any profile answer has come back.
    EXPECT_TRUE(m_controller->hasFoundToken());
    EXPECT_EQ(m_record->stops, 1);
    ASSERT_TRUE(waitForReports(1));
    const OrveltClient::Login& login = m_reports[0];
    EXPECT_FALSE(login.error);
    EXPECT_EQ(login.token, QStringLiteral("secret-token"));
    EXPECT_EQ(login.firstName, QStringLiteral("Ada"));
    // A null string from the page becomes no value rather than an empty name.
    EXPECT_EQ(login.lastName, std::nullopt);
    EXPECT_EQ(login.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(login.userId, QStringLiteral("u-1"));
    EXPECT_TRUE(defaults().boolValue(sharing::keys::haveLoggedInWithOrvelt));
    // Closing after the token reports nothing more.
    m_controller->window()->close();
    EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(OrveltLoginWindowControllerTest, OnlyTheServicesHttpsPagesMaySignIn)
{
    // Plain http, a foreign host, a look-alike suffix, a non-default port, a file URL and the host
    // hidden in a query must all be refused.
    const char* const refused[] = {
        "http://www.orvelt.test/welcome",         "https://evil.test/welcome",
        "https://www.orvelt.test.evil.test/",     "https://www.orvelt.test:8443/welcome",
        "file:///tmp/www.orvelt.test/token.html", "https://evil.test/?www.orvelt.test",
    };
    open();
    for (const char* url : refused)
        m_page->show(QUrl(QString::fromLatin1(url)), QStringLiteral("token:injected"));
    // Lets any queued work run, so a report caused by a refused page would show up before the
    // checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_reports.empty());
    EXPECT_FALSE(m_controller->hasFoundToken());
    EXPECT_EQ(m_record->stops, 0);
    // The sign-in host counts as the service's too.
    m_page->show(QUrl(QStringLiteral("https://auth.orvelt.test/done")), QStringLiteral("token:t"));
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(m_reports[0].token, QStringLiteral("t"));
}

TEST_F(OrveltLoginWindowControllerTest, TheTokenIsNeverLogged)
{
    LogCapture log;
    open();
    // The token on a refused page must not reach the log either.
    m_page->show(QUrl(QStringLiteral("https://evil.test/")), QStringLiteral("token:leak-1"));
    m_page->show(kServicePage, QStringLiteral("token:leak-2"));
    ASSERT_TRUE(waitForReports(1));
    EXPECT_FALSE(logged(log, QStringLiteral("leak-1")));
    EXPECT_FALSE(logged(log, QStringLiteral("leak-2")));
}

TEST_F(OrveltLoginWindowControllerTest, AnEmptyTokenFailsAndClosingThenCancels)
{
    open();
    // A title with nothing after "token:" fails at once: the report comes without waiting, the
    // page is still stopped, and no token counts as found.
    m_page->show(kServicePage, QStringLiteral("token:"));
    ASSERT_EQ(m_reports.size(), 1u);
    ASSERT_TRUE(m_reports[0].error);
    EXPECT_EQ(m_reports[0].error->domain, QStringLiteral("OrveltLogin"));
    EXPECT_EQ(m_reports[0].error->code, 66);
    EXPECT_EQ(m_reports[0].error->description, QStringLiteral("Could not parse access token"));
    EXPECT_FALSE(m_controller->hasFoundToken());
    EXPECT_EQ(m_record->stops, 1);
    // Because no token was found, closing still reports a cancel (code 4) after the parse error.
    m_controller->window()->close();
    ASSERT_EQ(m_reports.size(), 2u);
    EXPECT_EQ(m_reports[1].error->code, 4);
    EXPECT_EQ(m_reports[1].error->description, QStringLiteral("Login canceled"));
}

TEST_F(OrveltLoginWindowControllerTest, ATokenWithoutAnEmailIsAFailedSignIn)
{
    // The profile is read but gives no email, so the sign-in fails with code 66 and stores
    // nothing.
    open(profile(QString()));
    m_page->show(kServicePage, QStringLiteral("token:abc"));
    ASSERT_TRUE(waitForReports(1));
    ASSERT_TRUE(m_reports[0].error);
    EXPECT_EQ(m_reports[0].error->code, 66);
    EXPECT_FALSE(m_reports[0].token);
    EXPECT_FALSE(defaults().boolValue(sharing::keys::haveLoggedInWithOrvelt));
    // The page may still sign in properly.
    m_page->setAnswer(QStringLiteral("localStorage.email"), QStringLiteral("ada@example.com"));
    m_page->show(kServicePage, QStringLiteral("token:abc2"));
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(m_reports[1].token, QStringLiteral("abc2"));
}

TEST_F(OrveltLoginWindowControllerTest, SuccessIsReportedOnce)
{
    open();
    m_page->show(kServicePage, QStringLiteral("token:one"));
    // A second title while the profile is read, and one after the report.
    m_page->show(kServicePage, QStringLiteral("token:two"));
    ASSERT_TRUE(waitForReports(1));
    m_page->show(kServicePage, QStringLiteral("token:three"));
    // Two turns let any answers for a second sign-in arrive before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].token, QStringLiteral("one"));
}

TEST_F(OrveltLoginWindowControllerTest, ClosingTheWindowLetsThePageGoOnceNothingIsReadFromIt)
{
    // Closed before any token: the page goes with the close, before the window does.
    open();
    // A QPointer becomes null when the view is deleted, which shows whether the page went with the
    // close.
    QPointer<QWidget> view = m_page->view();
    m_controller->window()->close();
    // With no token yet, the close deletes the view in the same call.
    EXPECT_TRUE(view.isNull());
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].error->code, 4);

    // Closed while the profile is read: the page stays until the sign-in is reported.
    m_reports.clear();
    // Assigning a new controller destroys the first one and its window.
    open();
    view = m_page->view();
    m_page->show(kServicePage, QStringLiteral("token:one"));
    m_controller->window()->close();
    // A token is being completed, so the view must outlive the close until the profile arrives.
    EXPECT_FALSE(view.isNull());
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(m_reports[0].token, QStringLiteral("one"));
}

TEST_F(OrveltLoginWindowControllerTest, AWindowGoneBeforeTheProfileArrivesReportsNothing)
{
    open();
    m_page->show(kServicePage, QStringLiteral("token:one"));
    // Destroying the controller takes the page with it, and the page's context object drops the
    // answers still queued.
    m_controller.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(OrveltLoginWindowControllerTest, ShowsTheNoInternetViewWhileOffline)
{
    // Passing true shows the no-internet view and false hides it, and the view follows each later
    // change while the window is open.
    NetworkReachability::overrideForTesting(true);
    open();
    EXPECT_TRUE(m_controller->isShowingNoInternetView());
    NetworkReachability::overrideForTesting(false);
    EXPECT_FALSE(m_controller->isShowingNoInternetView());
    NetworkReachability::overrideForTesting(true);
    EXPECT_TRUE(m_controller->isShowingNoInternetView());
}

TEST_F(OrveltLoginWindowControllerTest, GrowsToThePageOnItsScreen)
{
    // Only the page-size scripts are answered, so the window measures a 900 x 700 page.
    open({{"document.body.scrollWidth", 900}, {"document.body.scrollHeight", 700}});
    QWidget* window = m_controller->window();
    ASSERT_NE(window->screen(), nullptr);
    const QRect visible = window->screen()->availableGeometry();
    // Places a 600 x 500 window well inside the screen's available area, away from its edges.
    window->setGeometry(visible.x() + 100, visible.y() + 50, 600, 500);
    m_page->finishLoad();
    // The size scripts answer on later turns, so the test waits for the width to change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() != 600; }, 5000));
    // The page size plus 20 on each side, 920 x 720, limited to what the screen offers.
    EXPECT_EQ(window->size(),
              QSize(std::min(920, visible.width()), std::min(720, visible.height())));
}

// An empty `visible` means no screen is known, and an empty `grown` means the frame is left as it
// is.
struct GrowthCase {
    const char* name = nullptr;
    Rect frame;
    double pageWidth = 0;
    double pageHeight = 0;
    std::optional<Rect> visible;
    std::optional<Rect> grown;
};

TEST(OrveltWindowGrowthTest, GrowsByTheRule)
{
    // As the cases show, each side becomes the page size plus 20, and growth starts only when the
    // page exceeds the frame. The width grows about the centre (400 - 320/2 = 240), while the
    // bottom edge stays put (300 + 500 = 80 + 720). The result is then kept 10 inside the visible
    // area, e.g. 1440 - 10 - 920 = 510 in "KeptInsideTheFarEdges". Fractions are cut, so 900.7
    // gives 920.
    const GrowthCase cases[] = {
        // 900 x 700 in 600 x 500 on 1440 x 877: 920 x 720, 160 to the left, 220 down.
        {"Grows", Rect(400, 300, 600, 500), 900, 700, Rect(0, 0, 1440, 877),
         Rect(240, 80, 920, 720)},
        {"NotLarger", Rect(400, 300, 600, 500), 600, 480, Rect(0, 0, 1440, 877), std::nullopt},
        // Wider only: the height follows the page and shrinks.
        {"ShrinksTheOtherWay", Rect(400, 300, 600, 500), 700, 300, Rect(0, 0, 1440, 877),
         Rect(340, 480, 720, 320)},
        {"KeptAtTheNearEdges", Rect(20, 20, 600, 500), 900, 700, Rect(0, 0, 1440, 877),
         Rect(10, 10, 920, 720)},
        {"KeptInsideTheFarEdges", Rect(1000, 500, 400, 300), 900, 400, Rect(0, 0, 1440, 877),
         Rect(510, 380, 920, 420)},
        // As large as the screen: pulled back inside the far edges, below the near margin.
        {"AsLargeAsTheScreen", Rect(100, 100, 600, 500), 3000, 2000, Rect(0, 0, 1440, 877),
         Rect(-10, -10, 1440, 877)},
        // A second screen to the right, its visible part above a bottom panel.
        {"SecondScreen", Rect(1460, 60, 600, 500), 900, 700, Rect(1440, 40, 1920, 1040),
         Rect(1450, 50, 920, 720)},
        {"NoScreen", Rect(400, 300, 600, 500), 900, 700, std::nullopt, std::nullopt},
        {"FractionsCut", Rect(400, 300, 600, 500), 900.7, 700.2, Rect(0, 0, 1440, 877),
         Rect(240, 80, 920, 720)},
    };
    // The case name is streamed into every assertion, so a failure names its case.
    for (const GrowthCase& c : cases) {
        const std::optional<Rect> grown =
            OrveltWindowGrowth::grownFrame(c.frame, c.pageWidth, c.pageHeight, c.visible);
        ASSERT_EQ(grown.has_value(), c.grown.has_value()) << c.name;
        if (!grown)
            continue;
        EXPECT_EQ(grown->x(), c.grown->x()) << c.name;
        EXPECT_EQ(grown->y(), c.grown->y()) << c.name;
        EXPECT_EQ(grown->width(), c.grown->width()) << c.name;
        EXPECT_EQ(grown->height(), c.grown->height()) << c.name;
    }
}

TEST(OrveltLoginScriptTest, EmptyAndMissingResultsAreNone)
{
    // A non-empty string comes back unchanged, while a null string or an invalid QVariant gives no
    // value.
    EXPECT_EQ(OrveltLoginWindowController::parseJavascriptResult(QStringLiteral("Ada")),
              QStringLiteral("Ada"));
    EXPECT_EQ(OrveltLoginWindowController::parseJavascriptResult(QString()), std::nullopt);
    EXPECT_EQ(OrveltLoginWindowController::parseJavascriptResult(QVariant()), std::nullopt);
}

} // namespace
} // namespace scrivlet::test
