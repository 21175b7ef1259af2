// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/services/ServiceLink.h"

#include "platform/base/core/ControlCharacters.h"
#include "platform/services/desktop/LinkOpener.h"
#include "sharing/history/HistoryItem.h"

#include <QUrl>

#include <algorithm>

namespace scrivlet::ServiceLink {

// A link is handed out only when it is non-empty, no longer than a history item holds, free of
// control characters, and a web link when parsed strictly.
bool isAcceptable(const QString& link)
{
    if (link.isEmpty() || link.size() > HistoryItem::kMaxLinkLength)
        return false;
    if (std::any_of(link.begin(), link.end(), [](QChar c) { return isControlCharacter(c); }))
        return false;
    return LinkOpener::isWebLink(QUrl(link, QUrl::StrictMode));
}

} // namespace scrivlet::ServiceLink
