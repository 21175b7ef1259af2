// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace scrivlet {

// Where the parts of an overlay panel go, in points measured up from the panel's bottom edge
// (y up), before anything is rounded to whole pixels: the panel's exact size decides where it
// sits in the window (see ContentView::floatingPanelFrame).
//
// From the bottom: a margin of 20, the sub message (when there is one) and 4 more, the message
// and 10 more, the 32-point icon, a margin of 20. The panel is 44 wider than its widest part,
// and never narrower than 110; each part is centred, its x floored.
struct OverlayLayout {
    static constexpr double iconSide = 32.0;

    QSizeF panel;
    QRectF message;
    // Empty (zero size at y 0) without a sub message.
    QRectF subMessage;
    QRectF icon;

    static OverlayLayout compute(QSizeF message, std::optional<QSizeF> subMessage);

    // `part` (y up inside a panel of height `panelHeight`) as a widget rectangle (y down) inside
    // a panel widget of whole-pixel height `panelPixelHeight`, which keeps the panel's bottom.
    static QRect toWidget(const QRectF& part, int panelPixelHeight);
};

} // namespace scrivlet
