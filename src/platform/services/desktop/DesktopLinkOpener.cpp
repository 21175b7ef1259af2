// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/DesktopLinkOpener.h"

#include <QDesktopServices>

namespace scrivlet {

void DesktopLinkOpener::open(const QUrl& url)
{
    // The answer of openUrl is dropped, so open() tells its caller nothing about success.
    QDesktopServices::openUrl(url);
}

} // namespace scrivlet
