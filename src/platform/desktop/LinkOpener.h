// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QUrl>

#include <functional>

namespace scrivlet {

// Opens web links in the user's browser. Links that come from services or stored lists are
// outside input: on Linux the desktop's opener also runs local files and whatever handles other
// schemes, so only http and https addresses are opened and anything else is refused.
class LinkOpener {
public:
    using Opener = std::function<bool(const QUrl&)>;

    static bool isWebLink(const QUrl& url);
    // Opens `url` when it is a web link; answers whether it was handed to the browser.
    static bool openWebLink(const QUrl& url);

    // Tests see the links instead of the browser; nullptr goes back to the desktop.
    static void setOpenerForTesting(Opener opener);
};

} // namespace scrivlet
