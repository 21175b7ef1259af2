// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// The one name the desktop knows Scrivlet by: the desktop file's id, the icon's name, the bus
// name and the keyring service. Portals and notification servers match these against each
// other, so they must never differ.
inline const QString kApplicationId = QStringLiteral("org.scrivlet.Scrivlet");
inline const QString kApplicationName = QStringLiteral("Scrivlet");

} // namespace scrivlet
