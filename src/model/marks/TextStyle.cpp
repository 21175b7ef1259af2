// SPDX-License-Identifier: GPL-3.0-or-later
// The attributes of a text mark: font, size, traits, outline and wrapping width.
#include "model/marks/Text.h"

#include "model/ModelConstants.h"
#include "model/text/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace {

// The floor of minimumWrapWidth: a small font whose "W" plus padding measures less still wraps at
// 20 points.
constexpr double smallestWrapWidth = 20;

} // namespace

void Text::setFormat(const QString& key, const TextFormat& format)
{
    {
        // The inner block closes the change scope once the format is stored, before the refit is
        // requested.
        ChangeScope scope(*this, key);
        m_format = format;
    }
    scheduleSizeToMatchContents();
}

template <typename T>
void Text::setFormatField(const QString& key, T TextFormat::*field, const T& value)
{
    // An equal value returns before any change scope or refit, so repeating the current value
    // announces nothing.
    if (m_format.*field == value)
        return;
    TextFormat f = m_format;
    f.*field = value;
    setFormat(key, f);
}

void Text::setFontName(const QString& name)
{
    setFormatField(keys::fontName, &TextFormat::fontName, name);
}

void Text::setFontSize(double size)
{
    // NaN and infinities are refused; a finite size below 10 is raised to it, e.g. 4 stores 10,
    // and a second 4 then stops at the equality check.
    if (!std::isfinite(size))
        return;
    size = std::max(size, minimumFontSize);
    if (size == m_format.fontSize)
        return;
    TextFormat f = m_format;
    f.fontSize = size;
    setFormat(keys::fontSize, f);
    // The size index follows the font size, so size controls show the right step.
    Graphic::setSize(sizeIndex());
}

void Text::setIsBold(bool on)
{
    setFormatField(keys::isBold, &TextFormat::isBold, on);
}

void Text::setIsItalic(bool on)
{
    setFormatField(keys::isItalic, &TextFormat::isItalic, on);
}

void Text::setIsUnderlined(bool on)
{
    setFormatField(keys::isUnderlined, &TextFormat::isUnderlined, on);
}

void Text::setSize(double size)
{
    // The index goes through fontSizeForSize, e.g. 1.7 truncates to 1 and sets 28 points.
    setFontSize(fontSizeForSize(size));
}

void Text::setColor(const Color& c)
{
    if (c == color())
        return;
    Graphic::setColor(c);
    scheduleSizeToMatchContents();
}

void Text::setHasOutline(bool on)
{
    if (on == m_hasOutline)
        return;
    ChangeScope scope(*this, keys::hasOutline);
    m_hasOutline = on;
}

void Text::setTextContainerWidth(std::optional<double> width)
{
    // An empty width passes; only a present non-finite one is refused. Two empty widths are equal,
    // so clearing an empty width does nothing.
    if (width && !std::isfinite(*width))
        return;
    if (width == m_textContainerWidth)
        return;
    ChangeScope scope(*this, keys::textContainerWidth);
    m_textContainerWidth = width;
}

void Text::setHasUserSpecifiedWidth(bool on)
{
    if (on == m_hasUserSpecifiedWidth)
        return;
    ChangeScope scope(*this, keys::hasUserSpecifiedWidth);
    m_hasUserSpecifiedWidth = on;
}

TextFormat Text::format() const
{
    TextFormat f = m_format;
    // The colour is held by Graphic, not m_format, so it is copied in here.
    f.color = color();
    return f;
}

double Text::outlineSize() const
{
    // E.g. 24 points: one step, under 2.5, so a 5-point outline, about 20.8 %; 72 points: three
    // steps, 6 points, about 8.3 %.
    const double steps = std::ceil(fontSize() / 24);
    const double width = steps < 2.5 ? 5 : 2 * steps;
    return 100 * width / fontSize();
}

double Text::minimumWrapWidth() const
{
    const double w = TextLayout::shared().advance(QStringLiteral("W"), format());
    return std::max(w + 2 * TextLayout::linePadding, smallestWrapWidth);
}

} // namespace scrivlet
