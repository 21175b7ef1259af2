// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/color/ColorBoxControl.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace scrivlet {

ColorBoxControl::ColorBoxControl(std::optional<Color> color, QWidget* parent)
    : QWidget(parent), m_color(color), m_opensColorPanel(!color.has_value())
{
    // The box is always 22 by 22 points, from sizeHint, so a grid layout cannot stretch it.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
}

ColorBoxControl::~ColorBoxControl() = default;

// This is reached only from the colour panel's target callback; m_opensColorPanel stays true, so
// the box keeps drawing the gradient and keeps asking for the panel on release.
void ColorBoxControl::changeColor(const Color& color)
{
    m_color = color;
    // The owner's colorChosen handler checks opensColorPanel(), so a colour that arrives here goes
    // down the panel path, not the palette path.
    emit colorChosen(this, color);
}

void ColorBoxControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF bounds = rect();
    if (m_opensColorPanel) {
        // Left to right; before the first stop the gradient keeps red.
        QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
        gradient.setColorAt(0.0, QColor::fromRgbF(1, 0, 0, 0.8f));
        gradient.setColorAt(0.1, QColor::fromRgbF(1, 0, 0, 0.8f));
        gradient.setColorAt(0.33, QColor::fromRgbF(1, 1, 0, 0.8f));
        gradient.setColorAt(0.66, QColor::fromRgbF(0, 1, 0, 0.8f));
        gradient.setColorAt(1.0, QColor::fromRgbF(0, 0, 1, 0.8f));
        painter.fillRect(bounds, gradient);
    } else if (m_color) {
        painter.fillRect(bounds, m_color->toQt());
    }
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.4f), 1.0));
    // Insetting by half a pixel puts the 1-point pen's stroke centre on whole-pixel lines inside
    // the box; for a 22-point box it runs from 0.5 to 21.5.
    painter.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
}

void ColorBoxControl::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the box before release does nothing, which lets the user cancel
    // a choice.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (m_opensColorPanel)
        emit colorPanelRequested(this);
    else if (m_color)
        emit colorChosen(this, *m_color);
}

} // namespace scrivlet
