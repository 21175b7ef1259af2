// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace scrivlet {

// The status item's icon: a viewfinder, light strokes edged in dark so it reads on light and
// dark panels alike (panels here do not tint icons as template images are tinted elsewhere).
// Drawn at the sizes trays ask for, so it is sharp at any scale.
class TrayIconImage {
public:
    static QIcon make();
};

} // namespace scrivlet
