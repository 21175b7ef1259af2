// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/LinkOpener.h"

#include "platform/base/core/Log.h"
#include "platform/services/desktop/DesktopLinkOpener.h"

namespace scrivlet {

namespace {

// Not owned; setShared only stores the pointer, so the installed opener must outlive its use
// through shared().
LinkOpener* g_installed = nullptr;

LinkOpener::Opener& testOpener()
{
    static LinkOpener::Opener slot;
    return slot;
}

} // namespace

bool LinkOpener::isWebLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool LinkOpener::openServiceLink(const QString& link)
{
    if (link.isEmpty())
        return false;
    // StrictMode makes a malformed link invalid instead of repairing it, so isWebLink rejects it.
    const QUrl url(link, QUrl::StrictMode);
    if (!isWebLink(url)) {
        Log::warning(
            QStringLiteral("links"),
            QStringLiteral("Not opening a link that is not a web address: %1")
                .arg(url.scheme().isEmpty() ? QStringLiteral("(no scheme)") : url.scheme()));
        return false;
    }
    return openWebLink(url);
}

bool LinkOpener::openWebLink(const QUrl& url)
{
    if (!isWebLink(url))
        return false;
    // A test opener takes over completely and its answer is returned; the shared opener is then
    // never called.
    if (testOpener())
        return testOpener()(url);
    shared().open(url);
    // true means handed to the opener, not that a browser actually showed the page.
    return true;
}

LinkOpener& LinkOpener::shared()
{
    static DesktopLinkOpener desktop;
    return g_installed ? *g_installed : desktop;
}

void LinkOpener::setShared(LinkOpener* opener)
{
    g_installed = opener;
}

void LinkOpener::setOpenerForTesting(Opener opener)
{
    testOpener() = std::move(opener);
}

} // namespace scrivlet
