// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/color/ColorPickerButton.h"

#include <QPainter>

namespace scrivlet {

ColorPickerButton::ColorPickerButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // The fixed 20 by 20 size keeps the swatch round, whatever the toolbar layout offers.
    setFixedSize(itemSize);
}

ColorPickerButton::~ColorPickerButton() = default;

void ColorPickerButton::setColor(const Color& color)
{
    m_color = color;
    update();
}

void ColorPickerButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased 1-point outline inside the widget's bounds.
    const QRectF oval = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A disabled button shows a faded swatch but still the same colour.
    const Color fill = isEnabled() ? m_color : m_color.withAlpha(0.7);
    painter.setPen(QPen(Color::white(0.2, 0.2).toQt(), 1.0));
    painter.setBrush(fill.toQt());
    painter.drawEllipse(oval);
}

} // namespace scrivlet
