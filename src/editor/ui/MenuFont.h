// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace scrivlet {

// The face of the share menus, the toolbar's pop-up button and the editor's resize menu: Brandon
// Text at 14 points when it is installed. Qt hands out a substitute for any family it lacks
// without a word, so the answer is empty unless the family is really there, and the menus then
// keep their usual font.
class MenuFont {
public:
    static inline const QString family = QStringLiteral("Brandon Text");
    static constexpr double pointSize = 14.0;

    // The menu font, or nothing when Brandon Text is not installed.
    static std::optional<QFont> font();
    // The regular face of `family` at `points`, or nothing when no installed family has that
    // name (compared without regard to case, as fontconfig does).
    static std::optional<QFont> installed(const QString& family, double points);
};

} // namespace scrivlet
