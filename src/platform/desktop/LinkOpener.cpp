// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/LinkOpener.h"

#include <QDesktopServices>

namespace scrivlet {

namespace {

// An empty slot means no replacement is set, and links go to the desktop.
LinkOpener::Opener& opener()
{
    static LinkOpener::Opener slot;
    return slot;
}

} // namespace

bool LinkOpener::isWebLink(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == u"http" || url.scheme() == u"https");
}

// A non-web link is refused before any opener sees it; a replacement's answer is returned without
// asking the desktop.
bool LinkOpener::openWebLink(const QUrl& url)
{
    if (!isWebLink(url))
        return false;
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void LinkOpener::setOpenerForTesting(Opener replacement)
{
    opener() = std::move(replacement);
}

} // namespace scrivlet
