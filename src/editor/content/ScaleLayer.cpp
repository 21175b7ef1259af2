// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/ScaleLayer.h"

#include "editor/content/QMZView.h"

#include <QMatrix4x4>

namespace scrivlet {

// Values under other keys are ignored; only "transform" reaches show().
ScaleLayer::ScaleLayer(QMZView* view)
    : m_view(view), m_animations(view, [this](const QString& key, double value) {
          if (key == transformKey)
              show(value);
      })
{
}

ScaleLayer::~ScaleLayer() = default;

void ScaleLayer::setScale(double scale)
{
    m_scale = scale;
    // During an animation the model value is only stored; the stopped handler shows it when the
    // animation ends.
    if (!isAnimatingScale())
        show(m_scale);
}

double ScaleLayer::presentationScale() const
{
    return m_animations.presentationValue(transformKey).value_or(m_scale);
}

void ScaleLayer::addScaleAnimation(double from, double to, Clock::Duration duration,
                                   BasicAnimation::Timing timing,
                                   std::function<void(bool finished)> stopped)
{
    BasicAnimation animation;
    animation.from = from;
    animation.to = to;
    animation.duration = duration;
    animation.timing = timing;
    // The model value is restored first, so after a completed or replaced animation the view is
    // back at m_scale before the caller reacts.
    animation.stopped = [this, stopped = std::move(stopped)](bool finished) {
        show(m_scale);
        if (stopped)
            stopped(finished);
    };
    m_animations.add(transformKey, std::move(animation));
}

void ScaleLayer::show(double scale)
{
    if (!m_view)
        return;
    QMatrix4x4 transform;
    // paintTransform uses only the 2D part, so 0.5 draws the view at half size about its centre
    // anchor.
    transform.scale(float(scale), float(scale), float(scale));
    m_view->layer().setTransform(transform);
}

} // namespace scrivlet
