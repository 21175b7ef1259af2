// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QFont>
#include <QString>

namespace scrivlet {

// The attributes a text mark applies to all of its text at once: there is never mixed styling
// inside one mark, so one set describes the whole text.
struct TextFormat {
    QString fontName;
    double fontSize = 28;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    Color color;

    // The font at fontSize points, with the colour emoji face for what the font lacks. Hinting is
    // off so glyph advances scale exactly with the size and a box measured once holds its text at
    // every drawing scale.
    QFont font() const;
    // The font for emoji: the colour emoji face first. A text face may have line drawings of
    // emoji of its own (DejaVu Sans has hundreds), which font() would draw in their place.
    QFont emojiFont() const;
    // The text face alone, without the emoji face behind it.
    QFont faceFont() const;

    bool operator==(const TextFormat&) const = default;
};

} // namespace scrivlet
