// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <QSlider>

namespace scrivlet {

// The tool-size control: a small slider with the values 0, 1 and 2 (the size index: small,
// medium, large) that draws its own bar and knob pictures ("ToolSizeSliderBackground" at 15 %
// opacity, "ToolSizeSliderKnob" centred on the value's position) and no tick marks.
//
// The window controller shows the selected marks' size on it; when they disagree it hands over
// nil, and the slider then shows no knob at all until the next value (a position would claim a
// size that not every selected mark has).
//
// The whole control is drawn at 30 % opacity when it is disabled or its window is not the main
// one.
class ToolSizeSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr QSize itemSize{43, 18};

    explicit ToolSizeSlider(QWidget* parent = nullptr);
    ~ToolSizeSlider() override;

    // A size index (rounded into 0-2), or nil for "mixed".
    void setObjectValue(const Value& value);
    bool isMixed() const { return m_mixed; }

    // The opacity the control is drawn at now.
    double alpha() const;

    // The knob's rectangle for `value` in widget coordinates.
    QRectF knobRect(int value) const;

    QSize sizeHint() const override { return itemSize; }

signals:
    // The user picked a size (press or drag).
    void actionSent(ToolSizeSlider* sender);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void pickAt(double x);

    bool m_mixed = false;
};

} // namespace scrivlet
