// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

#include <QString>

namespace scrivlet {

class Document;
class InPlaceTextEditor;

// An emoji from the picker put on the canvas: a text mark of it, centred on the canvas.
class EmojiText {
public:
    // The font size an emoji is inserted at.
    static constexpr double fontSize = 48;

    // Inserts `emoji` as a text at the centre of `bounds`, typed through the in-place editor so
    // the box fits it, as one undo step "Add Emoji". New texts keep the font size they had.
    static void insertCentered(const QString& emoji, Document& document, const Rect& bounds,
                               InPlaceTextEditor& editor);
};

} // namespace scrivlet
