// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/OpacityLayer.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace scrivlet {

// The animation callback passes on only values under the opacity key. The effect is parented to
// the widget, so the widget owns it, and show() checks the QPointer before using it.
OpacityLayer::OpacityLayer(QWidget* widget)
    : m_widget(widget), m_effect(new QGraphicsOpacityEffect(widget)),
      m_animations(widget, [this](const QString& key, double value) {
          if (key == opacityKey)
              show(value);
      })
{
    m_effect->setOpacity(1.0);
    widget->setGraphicsEffect(m_effect);
}

OpacityLayer::~OpacityLayer() = default;

void OpacityLayer::setOpacity(double opacity)
{
    // Clamped to 0…1, so setOpacity(1.4) stores 1.0. The `from` and `to` of an animation are
    // passed on unclamped.
    m_opacity = std::clamp(opacity, 0.0, 1.0);
    if (!isAnimatingOpacity())
        show(m_opacity);
}

double OpacityLayer::presentationOpacity() const
{
    return m_animations.presentationValue(opacityKey).value_or(m_opacity);
}

void OpacityLayer::addOpacityAnimation(double from, double to, Clock::Duration duration,
                                       std::function<void(bool finished)> stopped)
{
    BasicAnimation animation;
    animation.from = from;
    animation.to = to;
    animation.duration = duration;
    // The model value goes back on screen before the caller's handler runs, so the handler sees
    // the settled opacity whether the animation completed or was replaced.
    animation.stopped = [this, stopped = std::move(stopped)](bool finished) {
        show(m_opacity);
        if (stopped)
            stopped(finished);
    };
    m_animations.add(opacityKey, std::move(animation));
}

void OpacityLayer::removeOpacityAnimation()
{
    m_animations.remove(opacityKey);
}

void OpacityLayer::show(double value)
{
    if (m_effect)
        m_effect->setOpacity(value);
}

} // namespace scrivlet
