// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Fixed texts of the picture and movie content: settings keys, notification names, log texts.
namespace scrivlet::keys {

// Setting (bool, off by default): show recordings at their pixel size instead of the size in
// points they were recorded at.
inline const QString disableAutoScaling = QStringLiteral("kDisableAutoScalingKey");

} // namespace scrivlet::keys
