// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/OrveltLoginWindowController.h"

#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/net/NetworkReachability.h"
#include "sharing/SharingConstants.h"
#include "sharing/SharingSettings.h"
#include "sharing/ui/OrveltWindowGrowth.h"
#include "sharing/ui/SignInPage.h"
#include "sharing/ui/SignInPageModule.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace scrivlet {

namespace {

// The token is whatever follows the last occurrence of this marker in the page title.
const QString kTokenMarker = QStringLiteral("token:");
const QString kWindowTitle = QStringLiteral("Orvelt");
constexpr int kInitialWidth = 600;
constexpr int kInitialHeight = 500;

OrveltClient::Login failure(int code, const QString& description)
{
    // Only the error is set, so the completion gets no token or profile with a failure.
    OrveltClient::Login login;
    login.error = Error(sharing::orveltLoginDomain, code, description);
    return login;
}

// A host setting as the address of a page names it: the host, and the port when one is given.
QString hostAndPort(const QUrl& url)
{
    const QString host = url.host().toLower();
    // No port (-1) and the https default 443 both give the bare host, so ":443" and no port match
    // the same setting, while port 8443 gives "host:8443". The host is lowercased so a capitalised
    // address still matches.
    return url.port() == -1 || url.port() == 443 ? host : host + u':' + QString::number(url.port());
}

// Rect in y-up terms from a Qt rectangle (y down), mirrored about the line y = 0, so frames on
// every screen keep their places relative to one another.
Rect yUp(const QRect& r)
{
    // The Qt rectangle is mirrored about y = 0. Qt y 100 with height 50 becomes y -150, and its
    // top edge lands at -100.
    return Rect(r.x(), -(r.y() + r.height()), r.width(), r.height());
}

} // namespace

OrveltLoginWindowController::OrveltLoginWindowController(Completion completion,
                                                         std::unique_ptr<SignInPage> page,
                                                         const QString& pageError)
    : m_completion(std::move(completion)), m_page(std::move(page))
{
    // The window is built first, because reachabilityChanged and loadURL both use its stack and
    // its window.
    buildWindow(pageError);
    reachabilityChanged(NetworkReachability::isOffline());
    // The window starts on the view that matches the current connection, and the stack switches
    // again each time the connection changes.
    NetworkReachability::observe(this, [this](bool offline) { reachabilityChanged(offline); });
    if (m_page) {
        // The handlers are set before the first load, so neither the first title nor the first
        // load is missed.
        m_page->setHandlers(SignInPage::Handlers{
            [this](const QString& title) { titleChanged(title); },
            [this](bool) { pageLoaded(); },
        });
        loadURL(initialURL());
    } else {
        // With no page there is nothing to load, so the window with the error label is shown at
        // once.
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
}

OrveltLoginWindowController::~OrveltLoginWindowController()
{
    // Let go without a report: whoever lets the window go has heard what it has to say.
    m_closed = true;
    // Cleared so that no page callback can reach a controller that is being destroyed.
    if (m_page)
        m_page->setHandlers({});
    // The filter is removed before the window goes, so the window's destruction events never reach
    // this object.
    if (m_window)
        m_window->removeEventFilter(this);
    // The page's view is the window's now; the page object goes first, the view with the window.
    m_page.reset();
    m_window.reset();
}

void OrveltLoginWindowController::install()
{
    // OrveltClient asks the factory for a window on each sign-in and gets the controller back as a
    // QObject.
    OrveltClient::setLoginWindowFactory(
        [](OrveltClient::LoginCompletion completion) -> std::unique_ptr<QObject> {
            QString error;
            // createPage may give nullptr with `error` filled in; the constructor then shows that
            // error instead of a page.
            std::unique_ptr<SignInPage> page = SignInPageModule::createPage(&error);
            return std::make_unique<OrveltLoginWindowController>(std::move(completion),
                                                                 std::move(page), error);
        });
    OrveltClient::setCookieRemover(&SignInPageModule::removeCookies);
}

void OrveltLoginWindowController::buildWindow(const QString& pageError)
{
    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("OrveltLoginWindowController"));
    // Never the page's title: it holds the token.
    m_window->setWindowTitle(kWindowTitle);
    m_window->resize(kInitialWidth, kInitialHeight);
    // The filter is how windowWillClose learns of the Close event.
    m_window->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(m_window.get());
    layout->addWidget(m_stack);

    if (m_page) {
        // Adding the view to the stack moves it into the window, which is why the window destroys
        // the view later.
        m_pageView = m_page->view();
    } else {
        auto* unavailable =
            new QLabel(QStringLiteral("The sign-in page cannot be shown: %1").arg(pageError));
        unavailable->setWordWrap(true);
        unavailable->setAlignment(Qt::AlignCenter);
        m_pageView = unavailable;
    }
    // Index 0 is the page, or the error label when there is no page.
    m_stack->addWidget(m_pageView);

    auto* noInternet = new QLabel(QStringLiteral("No Internet connection\n\nThe sign-in page "
                                                 "shows as soon as the connection is back."));
    noInternet->setObjectName(QStringLiteral("noInternetView"));
    noInternet->setAlignment(Qt::AlignCenter);
    m_noInternetView = noInternet;
    // Index 1 is the no-Internet view; reachabilityChanged switches between the two.
    m_stack->addWidget(noInternet);
}

bool OrveltLoginWindowController::isShowingNoInternetView() const
{
    // Checks m_stack for null before asking for the current widget.
    return m_stack && m_stack->currentWidget() == m_noInternetView;
}

void OrveltLoginWindowController::reachabilityChanged(bool offline)
{
    // m_pageView is a QPointer and becomes null once releasePage deletes the view, so after that
    // the stack is never switched.
    if (!m_pageView)
        return;
    m_stack->setCurrentWidget(offline ? m_noInternetView.data() : m_pageView.data());
}

QUrl OrveltLoginWindowController::initialURL()
{
    // The flag is set by profileRead after a successful sign-in, so the next sign-in on this
    // machine starts on the login page rather than the create page.
    return OrveltClient::startPageUrl(
        UserDefaults::standard().boolValue(sharing::keys::haveLoggedInWithOrvelt));
}

void OrveltLoginWindowController::loadURL(const QUrl& url)
{
    // The window is shown even when the URL is invalid, and in that case nothing is loaded.
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (m_page && url.isValid())
        m_page->load(url);
}

std::optional<QString> OrveltLoginWindowController::parseJavascriptResult(const QVariant& value)
{
    // Numbers, null, undefined and every other non-string result give none.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // An empty string also gives none, so an empty e-mail counts as missing in profileRead.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

bool OrveltLoginWindowController::isServicePage(const QUrl& url)
{
    // Any scheme other than https, or a URL without a host, is refused before the host settings
    // are read.
    if (url.scheme() != u"https" || url.host().isEmpty())
        return false;
    const QString origin = hostAndPort(url);
    for (const QString& key : {sharing::keys::orveltStartPageHost, sharing::keys::orveltAuthHost}) {
        const QString host = sharing::setting(key).toLower();
        // An unset or empty setting never matches, so a host that is not configured cannot sign
        // the user in.
        if (!host.isEmpty() && host == origin)
            return true;
    }
    return false;
}

void OrveltLoginWindowController::titleChanged(const QString& title)
{
    // Titles are only read while waiting. Once a token has come, later titles are ignored, so a
    // sign-in is reported once.
    if (m_state != State::Waiting || !title.contains(kTokenMarker))
        return;
    // The page's URL is checked at the moment the title arrives, not the URL the window first
    // loaded.
    if (!m_page || !isServicePage(m_page->url())) {
        // Only the host is logged, never the title, because the title holds the token.
        Log::warning(sharing::logCategory,
                     QStringLiteral("A sign-in title from a page that is not the service's (%1) "
                                    "was ignored")
                         .arg(m_page ? m_page->url().host() : QString()));
        return;
    }
    // "Welcome token:abc" gives "abc", and "a token:x token:y" gives "y". A title that ends in
    // "token:" gives an empty string.
    const QString token = title.mid(title.lastIndexOf(kTokenMarker) + kTokenMarker.size());
    // Read the page as it is now: a navigation would run the scripts in another page.
    m_page->stop();
    // The state stays Waiting here, so a later title can still bring a token.
    if (token.isEmpty()) {
        report(failure(sharing::OrveltCouldNotParseToken,
                       QStringLiteral("Could not parse access token")));
        return;
    }
    m_hasFoundToken = true;
    // The state is set before the scripts start, so titles that arrive while the profile is read
    // are ignored.
    m_state = State::ReadingProfile;
    readProfile(token);
}

void OrveltLoginWindowController::readProfile(const QString& token)
{
    // The page answers each script later, one after the other.
    auto login = std::make_shared<OrveltClient::Login>();
    login->token = token;
    // A QPointer, so a script answer that arrives after the controller is gone does nothing.
    const QPointer<OrveltLoginWindowController> self(this);
    const auto read = [self](const QString& script,
                             std::function<void(std::optional<QString>)> then) {
        // If the page has been released, the chain stops and nothing is reported.
        if (!self || !self->m_page)
            return;
        self->m_page->evaluate(script, [self, then](const QVariant& value) {
            if (self)
                then(parseJavascriptResult(value));
        });
    };
    // The reads are nested, so each script starts only in the previous one's callback, and
    // profileRead runs after all four have answered.
    read(QStringLiteral("localStorage.firstName"), [=](std::optional<QString> first) {
        login->firstName = first;
        read(QStringLiteral("localStorage.lastName"), [=](std::optional<QString> last) {
            login->lastName = last;
            read(QStringLiteral("localStorage.email"), [=](std::optional<QString> email) {
                login->email = email;
                read(QStringLiteral("localStorage.userId"), [=](std::optional<QString> userId) {
                    login->userId = userId;
                    self->profileRead(*login);
                });
            });
        });
    });
}

void OrveltLoginWindowController::profileRead(const OrveltClient::Login& login)
{
    // The names and the user ID may be missing; only a missing e-mail fails the sign-in.
    if (!login.email) {
        // The token cannot be kept under the account it belongs to.
        m_hasFoundToken = false;
        m_state = State::Waiting;
        report(failure(sharing::OrveltCouldNotParseToken,
                       QStringLiteral("Could not parse access token")));
        return;
    }
    m_state = State::SignedIn;
    UserDefaults::standard().setValue(sharing::keys::haveLoggedInWithOrvelt, true);
    report(login);
}

void OrveltLoginWindowController::pageLoaded()
{
    const QPointer<OrveltLoginWindowController> self(this);
    // The width is read first, then the height, and growTo gets both. A result that is not a
    // number reads as 0, which is never larger than the window, so the window keeps its size.
    m_page->evaluate(QStringLiteral("document.body.scrollWidth"), [self](const QVariant& w) {
        if (!self || !self->m_page)
            return;
        self->m_page->evaluate(QStringLiteral("document.body.scrollHeight"),
                               [self, w](const QVariant& h) {
                                   if (self)
                                       self->growTo(w.toDouble(), h.toDouble());
                               });
    });
}

void OrveltLoginWindowController::growTo(double width, double height)
{
    // With no screen there is no visible frame, and grownFrame returns none.
    QScreen* screen = m_window->screen();
    const std::optional<Rect> visible =
        screen ? std::optional<Rect>(yUp(screen->availableGeometry())) : std::nullopt;
    const std::optional<Rect> grown =
        OrveltWindowGrowth::grownFrame(yUp(m_window->geometry()), width, height, visible);
    if (!grown)
        return;
    // This converts back to Qt's y-down terms: y-up y -650 with height 550 becomes Qt y 100.
    m_window->setGeometry(int(grown->x()), int(-(grown->y() + grown->height())),
                          int(grown->width()), int(grown->height()));
}

bool OrveltLoginWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window.get() && event->type() == QEvent::Close)
        windowWillClose();
    // The event is passed on, so the window still closes.
    return QObject::eventFilter(watched, event);
}

void OrveltLoginWindowController::windowWillClose()
{
    // Guards against a second Close, and against the close that the destructor causes.
    if (m_closed)
        return;
    m_closed = true;
    // Titles that arrive after the close are ignored from here on.
    if (m_page)
        m_page->setHandlers({});
    // A closed window's page would go on running its scripts and holding the web engine, hidden,
    // until the window goes; it goes now, unless the profile is still being read from it.
    if (m_state != State::ReadingProfile)
        releasePage();
    // Once a token has been found, no cancel is reported; the outcome comes from profileRead
    // instead.
    if (!m_hasFoundToken)
        report(failure(sharing::OrveltLoginCanceled, QStringLiteral("Login canceled")));
}

void OrveltLoginWindowController::releasePage()
{
    if (!m_page)
        return;
    // The page's view is the window's: it goes by itself, and the page object after it.
    QWidget* view = m_page->view();
    m_page.reset();
    delete view;
}

void OrveltLoginWindowController::report(const OrveltClient::Login& login)
{
    // Last: the completion may let this controller go.
    const Completion completion = m_completion;
    if (completion)
        completion(login);
}

} // namespace scrivlet
