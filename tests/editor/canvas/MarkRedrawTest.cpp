// SPDX-License-Identifier: GPL-3.0-or-later
// Every value the editor's controls may set on a mark, set on every kind of mark the way the
// controls set it: the canvas shows the change at once (its caches follow it) and one Undo brings
// the old pixels back.

#include "editor/window/MarkValues.h"
#include "model/ModelConstants.h"

#include "CanvasFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

namespace scrivlet::test {
namespace {

struct VisibleMark {
    const char* kind;
    std::function<std::shared_ptr<Graphic>()> make;
};

// One mark of every kind, well inside the 400 x 300 point picture.
const VisibleMark visibleMarks[] = {
    {"ArrowNormal",
     [] {
         return Marks::arrow(ArrowNormal::descriptor(), {60, 60}, {300, 220});
     }},
    {"ArrowLine",
     [] {
         return Marks::arrow(ArrowLine::descriptor(), {60, 60}, {300, 220});
     }},
    {"ShapeRectangle",
     [] { return Marks::withCorners(ShapeRectangle::descriptor(), Rect(80, 60, 200, 150)); }},
    {"ShapeCircle",
     [] { return Marks::withCorners(ShapeCircle::descriptor(), Rect(80, 60, 200, 150)); }},
    {"OverlayRectangle",
     [] { return Marks::withCorners(OverlayRectangle::descriptor(), Rect(80, 60, 200, 150)); }},
    {"OverlayCircle",
     [] { return Marks::withCorners(OverlayCircle::descriptor(), Rect(80, 60, 200, 150)); }},
    {"Pen",
     [] {
         return Marks::pen({{60, 60}, {150, 220}, {300, 90}});
     }},
    {"Pixelate", [] { return Marks::withCorners(Pixelate::descriptor(), Rect(80, 60, 200, 150)); }},
    {"Text",
     [] {
         auto text = std::static_pointer_cast<Text>(Text::descriptor().create({60, 140}));
         text->setContents(QStringLiteral("Redrawn"));
         return text;
     }},
};

void PrintTo(const VisibleMark& m, std::ostream* os)
{
    *os << m.kind;
}

Value flipped(const Value& v)
{
    return Value(!v.toBool());
}

// For each settable key, a value other than the mark's present one. A key missing here fails
// the test, so a kind that gains a settable key gains a row.
const std::map<QString, std::function<Value(const Value&)>> otherValue{
    {keys::color,
     [](const Value& v) {
         const Color blue = Color::rgb(0.1, 0.3, 0.9, 1, ColorSpace::CalibratedRGB);
         return v.color() && *v.color() == blue ? Color::rgb(0.9, 0.1, 0.1) : blue;
     }},
    {keys::size, [](const Value& v) { return Value(v.toDouble() < 1.5 ? 2.0 : 0.0); }},
    {keys::hasShadow, flipped},
    {keys::isBold, flipped},
    {keys::isItalic, flipped},
    {keys::isUnderlined, flipped},
    {keys::hasOutline, flipped},
    {keys::fontSize, [](const Value& v) { return Value(v.toDouble() < 40 ? 60.0 : 20.0); }},
    {keys::fontName,
     [](const Value& v) {
         const QString serif = QStringLiteral("DejaVu Serif");
         return Value(v.string() && *v.string() == serif ? QStringLiteral("DejaVu Sans Mono")
                                                         : serif);
     }},
};

class MarkRedrawTest : public CanvasFixture, public ::testing::WithParamInterface<VisibleMark> {};

TEST_P(MarkRedrawTest, EverySettableValueRepaintsTheCanvasAndOneUndoRestoresIt)
{
    seed({GetParam().make()});
    const std::shared_ptr<Graphic> mark = marks().front();
    ASSERT_EQ(mark->graphicClass().name, GetParam().kind);
    // Glyphs drawn into a clear raster, or on another thread, are smoothed a little differently
    // from glyphs drawn over the picture; every change below differs by far more.
    const int smoothing = dynamic_cast<const Text*>(mark.get()) ? 16 : 2;
    const QImage untouched = shown();
    ASSERT_LE(largestDifference(untouched, drawnLive()), smoothing);

    for (const QString& key : mark->keyPathsForSettableValues()) {
        SCOPED_TRACE(key.toStdString());
        const auto other = otherValue.find(key);
        ASSERT_NE(other, otherValue.end()) << "no other value for this key";
        const Value before = mark->value(key);

        MarkValues::set({mark}, key, other->second(before));
        settle();
        ASSERT_FALSE(mark->value(key) == before) << "the mark did not take the value";
        const QImage changed = shown();
        EXPECT_LE(largestDifference(changed, drawnLive()), smoothing)
            << "the canvas shows stale pixels";
        if (mark->graphicClass().keyPathsNotAffectingDrawing.contains(key))
            EXPECT_LE(largestDifference(changed, untouched), smoothing) << "said to draw nothing";
        else
            EXPECT_GT(largestDifference(changed, untouched), smoothing) << "nothing changed";

        ASSERT_TRUE(undo().canUndo()) << "the change left no undo step";
        undo().undo();
        settle();
        EXPECT_EQ(mark->value(key), before);
        EXPECT_FALSE(undo().canUndo()) << "the change took more than one undo step";
        EXPECT_LE(largestDifference(shown(), untouched), smoothing) << "undo left it showing";
        undo().removeAllActions();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, MarkRedrawTest, ::testing::ValuesIn(visibleMarks),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST(MarkRedraw, EveryKindHasAVisibleMark)
{
    ASSERT_EQ(std::size(visibleMarks), std::size(roundTripCases));
    for (const auto& sample : roundTripCases) {
        EXPECT_TRUE(std::any_of(
            std::begin(visibleMarks), std::end(visibleMarks),
            [&](const VisibleMark& m) { return std::string_view(m.kind) == sample.name; }))
            << sample.name;
        EXPECT_EQ(sample.make()->graphicClass().name, sample.name);
    }
}

} // namespace
} // namespace scrivlet::test
