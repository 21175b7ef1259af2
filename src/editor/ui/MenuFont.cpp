// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/ui/MenuFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace scrivlet {

std::optional<QFont> MenuFont::font()
{
    return installed(family, pointSize);
}

std::optional<QFont> MenuFont::installed(const QString& family, double points)
{
    // Installed families are checked case-insensitively first, because a QFont is built even for a
    // missing family; an empty family counts as missing.
    if (family.isEmpty() || !QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        return std::nullopt;
    QFont font(family);
    font.setPointSizeF(points);
    // Weight and style are set explicitly, so the result is always the regular face.
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace scrivlet
