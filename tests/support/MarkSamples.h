// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// One mark of every kind with every stored property set away from its default, and the check
// that two marks agree on everything a saved document keeps.
namespace scrivlet::test {

// A mark of class `cls` whose four corner handles are the corners of `r` (y up, from the
// bottom-left, counter-clockwise), as a drag from one corner to the other leaves them.
inline std::shared_ptr<Graphic> markWithCorners(const GraphicClass& cls, const Rect& r)
{
    auto mark = cls.create(r.origin);
    HandleArray h = mark->handles();
    h[0] = {r.minX(), r.minY()};
    h[1] = {r.maxX(), r.minY()};
    h[2] = {r.maxX(), r.maxY()};
    h[3] = {r.minX(), r.maxY()};
    mark->setHandles(h);
    return mark;
}

// Handles that no creation leaves behind, one per used slot; values a float would not hold
// exactly, so a narrowing anywhere shows.
inline HandleArray distinctHandles(int count)
{
    HandleArray h;
    for (int i = 0; i < count; ++i)
        h[size_t(i)] = Point(12.1 + 7 * i, -3.3 * (i + 1));
    return h;
}

// A mark of kind T with every stored base property away from what a bare or new mark has.
template <typename T> std::shared_ptr<T> styled(double size, bool shadow)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create({1, 1}));
    mark->setColor(Color::rgb(0.25, 0.5, 0.75, 0.5, ColorSpace::CalibratedRGB));
    mark->setSize(size);
    mark->setHasShadow(shadow);
    mark->setHandles(distinctHandles(mark->numberOfHandles()));
    return mark;
}

inline void expectSameArchivedProperties(const Graphic& expected, const Graphic& actual)
{
    EXPECT_EQ(&actual.graphicClass(), &expected.graphicClass());
    EXPECT_EQ(actual.color(), expected.color());
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual.hasShadow(), expected.hasShadow());
    EXPECT_EQ(actual.handles(), expected.handles());
    if (const auto* arrow = dynamic_cast<const ArrowNormal*>(&expected)) {
        EXPECT_EQ(static_cast<const ArrowNormal&>(actual).isInverted(), arrow->isInverted());
    }
    if (const auto* pen = dynamic_cast<const Pen*>(&expected)) {
        EXPECT_EQ(static_cast<const Pen&>(actual).points(), pen->points());
    }
    if (const auto* text = dynamic_cast<const Text*>(&expected)) {
        const auto& t = static_cast<const Text&>(actual);
        EXPECT_EQ(t.contents(), text->contents());
        EXPECT_EQ(t.fontName(), text->fontName());
        EXPECT_EQ(t.fontSize(), text->fontSize());
        EXPECT_EQ(t.isItalic(), text->isItalic());
        EXPECT_EQ(t.isBold(), text->isBold());
        EXPECT_EQ(t.hasOutline(), text->hasOutline());
        EXPECT_EQ(t.hasUserSpecifiedWidth(), text->hasUserSpecifiedWidth());
        EXPECT_EQ(t.textContainerWidth(), text->textContainerWidth());
        EXPECT_FALSE(t.isUnderlined());
    }
}

struct RoundTripCase {
    const char* name;
    std::function<std::shared_ptr<Graphic>()> make;
};

inline void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

inline std::shared_ptr<Text> editedText()
{
    auto text = styled<Text>(0, true);
    text->setContents(QStringLiteral("Zwei\nZeilen ✓ 🙂"));
    text->setFontName(QStringLiteral("DejaVu Serif"));
    text->setFontSize(31.5); // size index 1
    text->setIsItalic(true);
    text->setIsBold(false);
    text->setIsUnderlined(true); // not stored: reads back plain
    text->setHasOutline(true);
    text->setHasUserSpecifiedWidth(true);
    text->setTextContainerWidth(180.3);
    text->setHandles(distinctHandles(7));
    return text;
}

inline const RoundTripCase roundTripCases[] = {
    {"ArrowNormal",
     [] {
         auto arrow = styled<ArrowNormal>(2, false);
         arrow->setIsInverted(true);
         return arrow;
     }},
    {"ArrowLine", [] { return styled<ArrowLine>(0, true); }},
    {"ShapeRectangle", [] { return styled<ShapeRectangle>(1, false); }},
    {"ShapeCircle", [] { return styled<ShapeCircle>(2, true); }},
    {"OverlayRectangle", [] { return styled<OverlayRectangle>(0, false); }},
    {"OverlayCircle", [] { return styled<OverlayCircle>(1, true); }},
    {"Pen",
     [] {
         auto pen = styled<Pen>(2, false);
         pen->setPoints({{0, 0}, {10.1, 5.5}, {20, -3.7}, {30.125, 8}, {-999999.5, 1e6}});
         return pen;
     }},
    {"Pixelate", [] { return styled<Pixelate>(0, true); }},
    {"Text", [] { return editedText(); }},
};

} // namespace scrivlet::test
