// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace scrivlet {

// The share pictures by name ("Action Email" for menus, "Toolbar Dropbox" for toolbars,
// "Service Dropbox Centered" for the service chooser, "Service Dropbox MenuItem" for the
// Services pane's pop-up), drawn in code as shapes painted in the palette's text colour at 1x and
// 2x; a "MenuItem" picture is white while its row is highlighted (QIcon::Selected). An unknown
// name gives a null icon, so the item shows its title alone.
class NamedImage {
public:
    static QIcon icon(const QString& name);
};

} // namespace scrivlet
