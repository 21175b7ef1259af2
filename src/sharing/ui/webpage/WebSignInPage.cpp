// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebSignInPage.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <vector>

namespace scrivlet {

namespace {

// The cookies the pages were given and still hold; the store tells only as they come and go.
std::vector<QNetworkCookie>& knownCookies()
{
    // Shared by every page and by removeCookies; kept up to date from the store's added and
    // removed signals.
    static std::vector<QNetworkCookie> cookies;
    return cookies;
}

// One profile for every sign-in page of the run, made on first use; without a storage name it
// keeps cookies and storage in memory only.
QWebEngineProfile* profile()
{
    // A QPointer, so that a profile already deleted is made again on the next call instead of
    // being used.
    static QPointer<QWebEngineProfile> shared;
    if (!shared) {
        // Owned by the application object, so it outlives every page that uses it.
        shared = new QWebEngineProfile(qApp);
        QWebEngineCookieStore* store = shared->cookieStore();
        // The profile is the connections' context: they end with it.
        QObject::connect(store, &QWebEngineCookieStore::cookieAdded, shared,
                         [](const QNetworkCookie& cookie) { knownCookies().push_back(cookie); });
        QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, shared,
                         [](const QNetworkCookie& cookie) {
                             // Removes every entry with the same name, domain and path as the
                             // removed cookie.
                             std::erase_if(knownCookies(), [&cookie](const QNetworkCookie& c) {
                                 return c.hasSameIdentifier(cookie);
                             });
                         });
    }
    return shared;
}

bool domainMatches(const QString& cookieDomain, const QString& host)
{
    QString domain = cookieDomain.toLower();
    if (domain.startsWith(u'.'))
        domain.remove(0, 1);
    const QString h = host.toLower();
    return domain.isEmpty() || h == domain || h.endsWith(u'.' + domain);
}

} // namespace

// An empty certificate gives an empty list, so every certificate error is rejected.
WebSignInPage::WebSignInPage(const QByteArray& trustedCertificate)
    : m_trusted(trustedCertificate.isEmpty() ? QList<QSslCertificate>()
                                             : QSslCertificate::fromData(trustedCertificate))
{
    m_view = new QWebEngineView();
    // The page is the view's child: when the view goes, the page goes with it and m_page reads
    // null.
    m_page = new QWebEnginePage(profile(), m_view);
    m_view->setPage(m_page);
    // The handlers are looked up at each signal, so setHandlers may come after construction; an
    // empty handler is skipped.
    QObject::connect(m_page, &QWebEnginePage::titleChanged, m_page, [this](const QString& title) {
        if (m_handlers.titleChanged)
            m_handlers.titleChanged(title);
    });
    QObject::connect(m_page, &QWebEnginePage::loadFinished, m_page, [this](bool ok) {
        if (m_handlers.loadFinished)
            m_handlers.loadFinished(ok);
    });
    // Accepted only when the chain's first certificate, the server's own, is in the trusted list;
    // the copy is answered because the signal gives a const reference.
    QObject::connect(m_page, &QWebEnginePage::certificateError, m_page,
                     [this](const QWebEngineCertificateError& error) {
                         QWebEngineCertificateError answer = error;
                         const QList<QSslCertificate> chain = error.certificateChain();
                         if (!m_trusted.isEmpty() && !chain.isEmpty() &&
                             m_trusted.contains(chain.first()))
                             answer.acceptCertificate();
                         else
                             answer.rejectCertificate();
                     });
}

WebSignInPage::~WebSignInPage()
{
    // The page's callbacks capture this object: they go with the page.
    if (m_page)
        m_page->disconnect();
    // Put in a window, the view is the window's; otherwise it is still ours.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

QWidget* WebSignInPage::view()
{
    return m_view;
}

void WebSignInPage::setHandlers(Handlers handlers)
{
    m_handlers = std::move(handlers);
}

void WebSignInPage::load(const QUrl& url)
{
    // After the view and its page are gone, load, stop, url and evaluate do nothing or return
    // empty.
    if (m_page)
        m_page->load(url);
}

void WebSignInPage::stop()
{
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
}

QUrl WebSignInPage::url() const
{
    return m_page ? m_page->url() : QUrl();
}

void WebSignInPage::evaluate(const QString& script, std::function<void(const QVariant&)> result)
{
    if (!m_page)
        return;
    // The callback holds a guarded pointer to the page rather than `this`, and drops the value
    // when the page was deleted before the script finished.
    const QPointer<QWebEnginePage> page = m_page;
    m_page->runJavaScript(script, [page, result = std::move(result)](const QVariant& value) {
        if (page)
            result(value);
    });
}

void WebSignInPage::removeCookies(const QString& name, const QUrl& url)
{
    QWebEngineCookieStore* store = profile()->cookieStore();
    // Iterates a copy, since the list may change while the loop runs.
    const std::vector<QNetworkCookie> cookies = knownCookies();
    for (const QNetworkCookie& cookie : cookies) {
        // The name is compared as UTF-8 bytes, and the host must fall within the cookie's domain.
        if (cookie.name() == name.toUtf8() && domainMatches(cookie.domain(), url.host()))
            store->deleteCookie(cookie, url);
    }
}

} // namespace scrivlet

namespace {

scrivlet::SignInPage* createPage(const QByteArray& trustedCertificate)
{
    // The caller takes ownership of the page.
    return new scrivlet::WebSignInPage(trustedCertificate);
}

} // namespace

// Exported unmangled under the name in kSymbol, so the loader can resolve it.
extern "C" __attribute__((visibility("default"))) const scrivlet::SignInPageModuleEntry*
scrivlet_signin_page_module()
{
    // Static, so the returned address stays valid as long as the module is loaded; the fields are
    // version, create and removeCookies, in that order.
    static const scrivlet::SignInPageModuleEntry entry{scrivlet::SignInPageModuleEntry::kVersion,
                                                       &createPage,
                                                       &scrivlet::WebSignInPage::removeCookies};
    return &entry;
}
