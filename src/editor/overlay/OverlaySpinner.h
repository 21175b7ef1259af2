// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/concurrency/Clock.h"

#include <QWidget>

namespace scrivlet {

// The overlay's progress spinner: twelve white spokes, the bright one going round. It has no
// background and is hidden while stopped.
class OverlaySpinner final : public QWidget {
    Q_OBJECT
public:
    explicit OverlaySpinner(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }
    // Which spoke is the bright one (0 to 11).
    int step() const { return m_step; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kSpokes = 12;

    ClockTimer m_timer;
    int m_step = 0;
};

} // namespace scrivlet
