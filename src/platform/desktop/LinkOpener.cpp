// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/LinkOpener.h"

#include "platform/core/Log.h"
#include "platform/desktop/DesktopLinkOpener.h"

namespace scrivlet {

namespace {
LinkOpener* g_installed = nullptr;
}

bool LinkOpener::openServiceLink(const QString& link)
{
    if (link.isEmpty())
        return false;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        Log::warning(
            QStringLiteral("links"),
            QStringLiteral("Not opening a link that is not a web address: %1")
                .arg(url.scheme().isEmpty() ? QStringLiteral("(no scheme)") : url.scheme()));
        return false;
    }
    shared().open(url);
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

} // namespace scrivlet
