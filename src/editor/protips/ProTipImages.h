// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace scrivlet {

// The pictures of the pro tips, drawn in code: key caps for the shortcuts, a picture being
// dragged out, and the share menu in its image and link forms ("Protip Share Image", "Protip
// Share Link"). All are `size()` points.
class ProTipImages {
public:
    static inline const QString drag = QStringLiteral("Protip Drag");
    static inline const QString copy = QStringLiteral("Protip Copy");
    static inline const QString upload = QStringLiteral("Protip Upload");

    static QSize size() { return {400, 180}; }
    // The picture named `name`; a null pixmap for an unknown name.
    static QPixmap image(const QString& name, qreal devicePixelRatio = 1.0);
};

} // namespace scrivlet
