// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

namespace scrivlet {

// Opens links in the user's browser. Links that come from a service (an upload's address in a
// notification or the recent uploads) are outside input: only http and https are opened, since
// the desktop would hand file:, smb: or its own schemes to local programs.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;

    // Opens `url` with the desktop's handler for it.
    virtual void open(const QUrl& url) = 0;

    // Opens `link` when it is a web address and answers whether it did; anything else is
    // logged and left alone. An empty link opens nothing, silently.
    static bool openServiceLink(const QString& link);

    // The installed opener, or the desktop one when none is installed.
    static LinkOpener& shared();
    // Installs `opener` (not owned; nullptr goes back to the desktop one).
    static void setShared(LinkOpener* opener);
};

} // namespace scrivlet
