// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QAbstractButton>

namespace scrivlet {

// The toolbar's colour button: a round swatch of the colour of the selected marks (or of new
// marks) that opens the colour popover. It draws no bezel, picture or title, only the swatch
// with a faint outline, at 70 % alpha when disabled, and never takes the keyboard.
//
// When the selected marks disagree the window controller shows the button's placeholder, white.
class ColorPickerButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize itemSize{20, 20};

    explicit ColorPickerButton(QWidget* parent = nullptr);
    ~ColorPickerButton() override;

    const Color& color() const { return m_color; }
    void setColor(const Color& color);

    // Shown when the selected marks have different colours.
    static Color placeholder() { return Color::white(1); }

    QSize sizeHint() const override { return itemSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color = Color::white(1);
};

} // namespace scrivlet
