// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ToolbarButton.h"

#include "editor/toolbar/ToolbarImages.h"
#include "editor/window/MainWindowStatus.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace scrivlet {

ToolbarButton::ToolbarButton(Kind kind, QWidget* parent) : QAbstractButton(parent), m_kind(kind)
{
    // Only a toggle is checkable, so a momentary button's state() stays false and setState leaves
    // it alone.
    setCheckable(kind == Kind::Toggle);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(itemSize);
    // Both the main-window status and the on/off state change the picture's colours, so either
    // repaints.
    connect(&MainWindowStatus::shared(), &MainWindowStatus::changed, this,
            qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, qOverload<>(&QWidget::update));
}

ToolbarButton::~ToolbarButton() = default;

void ToolbarButton::setImageName(const QString& name)
{
    m_imageName = name;
    update();
}

void ToolbarButton::setState(bool on)
{
    if (m_kind == Kind::Toggle)
        setChecked(on);
}

bool ToolbarButton::showsFullColour() const
{
    // For example, an off, enabled button in a window that is not the main one draws its shape
    // only.
    return !state() && isEnabled() && MainWindowStatus::isMain(this);
}

QImage ToolbarButton::currentImage() const
{
    const QImage image = ToolbarImages::image(m_imageName, devicePixelRatioF());
    // A missing picture stays null, and paintEvent then draws no picture.
    if (image.isNull() || showsFullColour())
        return image;
    // The disabled palette group gives disabled buttons their grey; an on button takes the
    // highlight colour.
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    const QColor colour = state() ? palette().color(group, QPalette::Highlight)
                                  : palette().color(group, QPalette::WindowText);
    return ToolbarImages::templateImage(image, colour);
}

void ToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pressed background shows for any kind, the hover one only on enabled momentary buttons;
    // alpha 40 when down, 18 when hovered.
    if (isDown() || (m_hovered && isEnabled() && m_kind == Kind::Momentary)) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, isDown() ? 40 : 18));
        // Inset one pixel left and right: a 28 by 26 rounded rectangle with radius 4 on the 30 by
        // 26 button.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 0, -1, 0), 4, 4);
    }
    const QImage image = currentImage();
    if (image.isNull())
        return;
    const QSizeF size = image.deviceIndependentSize();
    // An 18 by 18 picture on a 30 by 26 button lands at (6, 4); rounding keeps it on whole points.
    const QPointF origin(std::round((width() - size.width()) / 2),
                         std::round((height() - size.height()) / 2));
    painter.drawImage(origin, image);
}

void ToolbarButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void ToolbarButton::enterEvent(QEnterEvent* event)
{
    // The hover flag serves only paintEvent's background.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace scrivlet
