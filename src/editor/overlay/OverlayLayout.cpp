// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayLayout.h"

#include <QRect>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {
constexpr double kMargin = 20.0;
constexpr double kSubMessageGap = 4.0;
constexpr double kMessageGap = 10.0;
constexpr double kSidePadding = 44.0;
constexpr double kMinimumWidth = 110.0;
// Up to this width the panel keeps its minimum width.
constexpr double kNarrowest = 66.0;

// Floors the left edge of a centred part: a part 60 wide in a panel 110 wide starts at floor(55 −
// 30) = 25.
double centredX(double panelWidth, double width)
{
    return std::floor(panelWidth / 2.0 - width / 2.0);
}
} // namespace

OverlayLayout OverlayLayout::compute(QSizeF message, std::optional<QSizeF> subMessage)
{
    OverlayLayout layout;
    // y climbs from the bottom margin past each part in turn, while widest tracks the widest part,
    // the icon included.
    double y = kMargin;
    double widest = 0.0;
    if (subMessage) {
        layout.subMessage = QRectF(QPointF(0, kMargin), *subMessage);
        y = kMargin + subMessage->height() + kSubMessageGap;
        widest = subMessage->width();
    }
    layout.message = QRectF(QPointF(0, y), message);
    y += message.height() + kMessageGap;
    widest = std::max(widest, message.width());
    layout.icon = QRectF(0, y, iconSide, iconSide);
    y += iconSide;
    widest = std::max(widest, iconSide);

    // At or below 66 the width stays at 110, which equals 66 + 44, so the width has no jump at the
    // threshold. A message 80 wide with no sub message gives a width of 124, a panel height of 20
    // + 18 + 10 + 32 + 20 = 100 for an 18-high message, and a message x of floor(62 − 40) = 22.
    const double width = widest > kNarrowest ? widest + kSidePadding : kMinimumWidth;
    layout.panel = QSizeF(width, y + kMargin);
    layout.message.moveLeft(centredX(width, message.width()));
    if (subMessage)
        layout.subMessage.moveLeft(centredX(width, subMessage->width()));
    layout.icon.moveLeft(centredX(width, iconSide));
    return layout;
}

QRect OverlayLayout::toWidget(const QRectF& part, int panelPixelHeight)
{
    const int width = int(std::ceil(part.width()));
    const int height = int(std::ceil(part.height()));
    // The part's bottom stays at its distance from the panel's bottom edge.
    const int top = panelPixelHeight - int(std::floor(part.y())) - height;
    return QRect(int(std::floor(part.x())), top, width, height);
}

} // namespace scrivlet
