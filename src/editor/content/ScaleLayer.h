// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/KeyedAnimations.h"

#include <QPointer>

#include <functional>

namespace scrivlet {

class QMZView;

// A uniform scale of a QMZView's layer, as a layer keeps its transform: a model value (what stays
// once every animation is over) and a keyed animation under "transform" that shows other values
// meanwhile. Each value shown goes to ViewLayer::setTransform as a scale about the layer's anchor,
// so it applies even while the layer ignores the view's own synchronisation.
//
// A new animation replaces the running one, which reports finished = false; when an animation
// stops the view shows the model value again.
class ScaleLayer {
public:
    static inline const QString transformKey = QStringLiteral("transform");

    explicit ScaleLayer(QMZView* view);
    ~ScaleLayer();
    ScaleLayer(const ScaleLayer&) = delete;
    ScaleLayer& operator=(const ScaleLayer&) = delete;

    double scale() const { return m_scale; }
    // Sets the model value; it shows at once unless an animation runs.
    void setScale(double scale);
    // The scale on screen now: the running animation's, or the model value.
    double presentationScale() const;

    // Animates the scale from `from` to `to` over `duration`, under "transform".
    void addScaleAnimation(double from, double to, Clock::Duration duration,
                           BasicAnimation::Timing timing,
                           std::function<void(bool finished)> stopped);
    bool isAnimatingScale() const { return m_animations.has(transformKey); }

private:
    void show(double scale);

    QPointer<QMZView> m_view;
    double m_scale = 1.0;
    KeyedAnimations m_animations;
};

} // namespace scrivlet
