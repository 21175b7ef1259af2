// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/LinkOpener.h"

namespace scrivlet {

// Opens links with the desktop's handlers (xdg-open).
class DesktopLinkOpener final : public LinkOpener {
public:
    void open(const QUrl& url) override;
};

} // namespace scrivlet
