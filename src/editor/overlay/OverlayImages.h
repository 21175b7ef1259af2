// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QString>

namespace scrivlet {

// The overlay's icons, drawn in code: "overlay-done" (a tick), "overlay-drag" (four arrows),
// "overlay-failed" (a cross), "overlay-network" (a broken signal), each white on transparent,
// 32 points square.
class OverlayImages {
public:
    static inline const QString done = QStringLiteral("overlay-done");
    static inline const QString drag = QStringLiteral("overlay-drag");
    static inline const QString failed = QStringLiteral("overlay-failed");
    static inline const QString network = QStringLiteral("overlay-network");

    // The image of `iconType` (1 to 4), or an empty name for any other code.
    static QString nameForIcon(int iconType);
    // The picture named `name` for a screen of `devicePixelRatio`; a null pixmap for an unknown
    // name.
    static QPixmap image(const QString& name, qreal devicePixelRatio = 1.0);
};

} // namespace scrivlet
