// SPDX-License-Identifier: GPL-3.0-or-later
// Key-value access to a text mark, for the editor's controls and undo.
#include "model/marks/Text.h"

#include "model/ModelConstants.h"

#include <functional>

namespace scrivlet {

Value Text::value(const QString& key) const
{
    // Answers the index the font size reads as, e.g. 30 points gives 1, as a double.
    if (key == keys::size)
        return double(sizeIndex());
    if (key == keys::fontSize)
        return fontSize();
    if (key == keys::fontName)
        return fontName();
    if (key == keys::isBold)
        return isBold();
    if (key == keys::isItalic)
        return isItalic();
    if (key == keys::isUnderlined)
        return isUnderlined();
    if (key == keys::hasOutline)
        return hasOutline();
    // No width answers an empty Value rather than a number.
    if (key == keys::textContainerWidth)
        return m_textContainerWidth ? Value(*m_textContainerWidth) : Value();
    if (key == keys::hasUserSpecifiedWidth)
        return hasUserSpecifiedWidth();
    if (key == keys::contents)
        return contents();
    return Graphic::value(key);
}

bool Text::setValue(const QString& key, const Value& v)
{
    // Non-number values answer false without calling the setter; a number answers true even when
    // the setter ignores it, as setFontSize does with NaN.
    const auto number = [&](const std::function<void(double)>& set) {
        if (!v.isNumber())
            return false;
        set(v.toDouble());
        return true;
    };
    if (key == keys::size)
        return number([this](double s) { setSize(s); });
    // A colour key with a non-colour value is not refused here; it falls through to
    // Graphic::setValue.
    if (key == keys::color && v.color()) {
        setColor(*v.color());
        return true;
    }
    if (key == keys::fontSize)
        return number([this](double s) { setFontSize(s); });
    // Flags arrive as numbers: any nonzero value, e.g. 2 or -1, turns the flag on.
    if (key == keys::isBold)
        return number([this](double b) { setIsBold(b != 0); });
    if (key == keys::isItalic)
        return number([this](double b) { setIsItalic(b != 0); });
    if (key == keys::isUnderlined)
        return number([this](double b) { setIsUnderlined(b != 0); });
    if (key == keys::hasOutline)
        return number([this](double b) { setHasOutline(b != 0); });
    if (key == keys::hasUserSpecifiedWidth)
        return number([this](double b) { setHasUserSpecifiedWidth(b != 0); });
    if (key == keys::textContainerWidth) {
        // A nil value clears the wrapping width; any other non-number is refused.
        if (v.isNil()) {
            setTextContainerWidth(std::nullopt);
            return true;
        }
        return number([this](double w) { setTextContainerWidth(w); });
    }
    if (key == keys::fontName && v.string()) {
        setFontName(*v.string());
        return true;
    }
    // Contents and font name need string values; with anything else they also fall through to
    // Graphic::setValue.
    if (key == keys::contents && v.string()) {
        setContents(*v.string());
        return true;
    }
    return Graphic::setValue(key, v);
}

} // namespace scrivlet
