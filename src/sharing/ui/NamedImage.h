// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace scrivlet {

// The share pictures by name ("Action Email" for menus, "Toolbar Dropbox" for toolbars,
// "Service Dropbox Centered" for the service chooser), drawn in code as shapes painted in the
// palette's text colour at 1x and 2x. An unknown name gives a null icon, so the item shows its
// title alone.
class NamedImage {
public:
    static QIcon icon(const QString& name);
};

} // namespace scrivlet
