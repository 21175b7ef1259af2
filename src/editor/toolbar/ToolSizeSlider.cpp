// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ToolSizeSlider.h"

#include "editor/toolbar/ToolbarImages.h"
#include "editor/window/MainWindowStatus.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

const QString backgroundName = QStringLiteral("ToolSizeSliderBackground");
const QString knobName = QStringLiteral("ToolSizeSliderKnob");
constexpr double barOpacity = 0.15;
constexpr double dimmedAlpha = 0.3;

} // namespace

ToolSizeSlider::ToolSizeSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // Three positions, one step apart; the slider starts on 1.
    setRange(0, 2);
    setSingleStep(1);
    setPageStep(1);
    // Tick settings only: paintEvent draws no ticks.
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setValue(1);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(itemSize);
    connect(&MainWindowStatus::shared(), &MainWindowStatus::changed, this,
            qOverload<>(&QWidget::update));
}

ToolSizeSlider::~ToolSizeSlider() = default;

void ToolSizeSlider::setObjectValue(const Value& value)
{
    // Any non-number, nil included, means mixed: the slider value stays as it was and only the
    // knob is hidden.
    m_mixed = !value.isNumber();
    if (!m_mixed) {
        const double v = value.toDouble();
        // Rounded, then clamped: 1.6 gives 2, 7 gives 2, −3 gives 0; NaN or infinity gives 0.
        setValue(std::isfinite(v) ? int(std::clamp(std::round(v), 0.0, 2.0)) : 0);
    }
    update();
}

double ToolSizeSlider::alpha() const
{
    return isEnabled() && MainWindowStatus::isMain(this) ? 1.0 : dimmedAlpha;
}

QRectF ToolSizeSlider::knobRect(int v) const
{
    const QSizeF knob = ToolbarImages::pointSize(knobName);
    const double travel = width() - knob.width();
    // The knob's left edge travels across the width minus the knob's: with 43 and 12 the travel is
    // 31, so value 1 puts it at x = 15.5 and y = (18 − 12) / 2 = 3. The max with 1 keeps an empty
    // range from dividing by zero.
    const double x = travel * (v - minimum()) / std::max(1, maximum() - minimum());
    return QRectF(QPointF(x, (height() - knob.height()) / 2), knob);
}

void ToolSizeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(alpha());
    const double ratio = devicePixelRatioF();
    const QImage bar = ToolbarImages::image(backgroundName, ratio);
    const QSizeF barSize = bar.deviceIndependentSize();
    painter.save();
    // The bar is drawn at 15 % of the current alpha; save and restore keep that factor off the
    // knob.
    painter.setOpacity(painter.opacity() * barOpacity);
    painter.drawImage(QPointF(0, std::round((height() - barSize.height()) / 2)), bar);
    painter.restore();
    // Mixed: the bar alone, with no knob.
    if (m_mixed)
        return;
    const QRectF knob = knobRect(value());
    painter.drawImage(QPointF(std::round(knob.x()), std::round(knob.y())),
                      ToolbarImages::image(knobName, ratio));
}

void ToolSizeSlider::pickAt(double x)
{
    const double knob = ToolbarImages::pointSize(knobName).width();
    const double travel = std::max(1.0, width() - knob);
    // x is taken from the knob's centre: with width 43 and knob 12, x = 6 gives 0, x = 21.5 gives
    // 0.5 and x = 37 gives 1; points beyond the ends clamp.
    const double fraction = std::clamp((x - knob / 2) / travel, 0.0, 1.0);
    // std::round sends halves away from zero, so fraction 0.25 (x = 13.75) picks 1.
    const int picked = int(std::round(minimum() + fraction * (maximum() - minimum())));
    // Dragging within one position sends nothing more; in the mixed state even the current
    // position clears mixed and sends.
    if (picked == value() && !m_mixed)
        return;
    m_mixed = false;
    setValue(picked);
    update();
    emit actionSent(this);
}

void ToolSizeSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isEnabled())
        return;
    pickAt(event->position().x());
}

void ToolSizeSlider::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && isEnabled())
        pickAt(event->position().x());
}

// Empty so QSlider's own release handling does not run; picking happens on press and drag only.
void ToolSizeSlider::mouseReleaseEvent(QMouseEvent*) {}

void ToolSizeSlider::changeEvent(QEvent* event)
{
    QSlider::changeEvent(event);
    // Repainted because alpha depends on isEnabled.
    if (event->type() == QEvent::EnabledChange)
        update();
}

} // namespace scrivlet
