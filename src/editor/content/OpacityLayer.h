// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/KeyedAnimations.h"

#include <QPointer>

#include <functional>

class QGraphicsOpacityEffect;
class QWidget;

namespace scrivlet {

// The opacity of a widget and its children, as a layer keeps it: a model value (what stays once
// every animation is over) and keyed animations that show other values meanwhile. Built on a
// QGraphicsOpacityEffect on the widget, which fades the children with it.
//
// The opacity animation lives under the key "opacity": a new one replaces the running one, which
// reports finished = false, and so does removeOpacityAnimation. When an animation stops the
// widget shows the model value again.
class OpacityLayer {
public:
    static inline const QString opacityKey = QStringLiteral("opacity");

    // Installs the effect on `widget` (which owns it from then on).
    explicit OpacityLayer(QWidget* widget);
    ~OpacityLayer();
    OpacityLayer(const OpacityLayer&) = delete;
    OpacityLayer& operator=(const OpacityLayer&) = delete;

    double opacity() const { return m_opacity; }
    // Sets the model value; it shows at once unless an animation runs.
    void setOpacity(double opacity);
    // The value on screen now: the running animation's, or the model value.
    double presentationOpacity() const;

    // Animates the opacity from `from` to `to` over `duration`, under "opacity".
    void addOpacityAnimation(double from, double to, Clock::Duration duration,
                             std::function<void(bool finished)> stopped);
    void removeOpacityAnimation();
    bool isAnimatingOpacity() const { return m_animations.has(opacityKey); }

private:
    void show(double value);

    QPointer<QWidget> m_widget;
    QPointer<QGraphicsOpacityEffect> m_effect;
    double m_opacity = 1.0;
    KeyedAnimations m_animations;
};

} // namespace scrivlet
