// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Keys of particular kinds of mark, beside the keys every mark shares (model/ModelConstants.h).
namespace scrivlet::keys {

// A pen stroke's recorded points (observed, undone, stored in documents).
inline const QString points = QStringLiteral("points");

} // namespace scrivlet::keys
