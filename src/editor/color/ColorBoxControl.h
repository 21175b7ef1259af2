// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QWidget>

#include <optional>

namespace scrivlet {

// One box of the colour popover's palette. A box with a colour offers that colour; the box
// without one opens the shared colour panel and then offers whatever colour is picked there.
// Either way the choice arrives as colorChosen, with the box's colour.
//
// The panel box draws a red-yellow-green-blue gradient; every box has a faint black border.
// Boxes act when the mouse button is released over them.
class ColorBoxControl : public QWidget {
    Q_OBJECT
public:
    // A palette box of `color`, or the colour-panel box for nullopt.
    explicit ColorBoxControl(std::optional<Color> color, QWidget* parent = nullptr);
    ~ColorBoxControl() override;

    const std::optional<Color>& color() const { return m_color; }
    bool opensColorPanel() const { return m_opensColorPanel; }

    // A colour from the colour panel: the box takes it and offers it.
    void changeColor(const Color& color);

    QSize sizeHint() const override { return {22, 22}; }

signals:
    void colorChosen(ColorBoxControl* box, const Color& color);
    // The panel box was released: the owner opens the colour panel for it.
    void colorPanelRequested(ColorBoxControl* box);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<Color> m_color;
    bool m_opensColorPanel;
};

} // namespace scrivlet
