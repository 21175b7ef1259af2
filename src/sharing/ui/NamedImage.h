// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QString>

namespace scrivlet {

// The program's images by name ("Action Email", "Toolbar Dropbox"), as monochrome masks that
// menus and toolbars tint with the palette's text colour.
class NamedImage {
public:
    static QIcon icon(const QString& name);
};

} // namespace scrivlet
