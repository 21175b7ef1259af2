// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace scrivlet {

// Opens links in the user's browser. Links that come from a service (an upload's address in a
// notification, the recent uploads, a share page) are outside input: the desktop would hand
// file:, smb: or its own schemes to local programs, so only http and https are opened.
class LinkOpener {
public:
    using Opener = std::function<bool(const QUrl&)>;

    virtual ~LinkOpener() = default;

    // Opens `url` with the desktop's handler for it.
    virtual void open(const QUrl& url) = 0;

    // An http or https address with a host.
    static bool isWebLink(const QUrl& url);
    // Opens `link` when it is a web address and answers whether it did; anything else is
    // logged and left alone. An empty link opens nothing, silently.
    static bool openServiceLink(const QString& link);
    // Opens `url` when it is a web link; answers whether it was handed to the browser.
    static bool openWebLink(const QUrl& url);

    // The installed opener, or the desktop one when none is installed.
    static LinkOpener& shared();
    // Installs `opener` (not owned; nullptr goes back to the desktop one).
    static void setShared(LinkOpener* opener);
    // Tests see the links instead of the browser; nullptr goes back to the installed opener.
    static void setOpenerForTesting(Opener opener);
};

} // namespace scrivlet
