// SPDX-License-Identifier: GPL-3.0-or-later
// Marks keep what they drew (a pen's stroke, a shape over its shadow, a text's glyphs) for the
// next frame; a change of the mark must never show the old pixels.
#include "model/marks/ArrowNormal.h"
#include "model/marks/Pen.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "support/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace scrivlet;

namespace {

struct KeptCase {
    const char* name;
    std::function<std::shared_ptr<Graphic>()> make;
    std::function<void(Graphic&)> change;
    std::function<const KeptRaster&(const Graphic&)> kept;
    // Whether the change drops the kept pixels at once (a text notices at its next drawing).
    bool dropsAtOnce = true;
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
    *os << c.name;
}

// Antialiased at two pixels a point, as on a 2x screen or a full-pixel export.
QImage draw(const Graphic& mark)
{
    return test::render(test::RenderSetup{QSize(240, 200), 2}, [&](GraphicsContext& gc) {
        gc.setAntialiasing(true);
        gc.save();
        mark.drawContentsInView(gc, {}, false, false);
        gc.restore();
    });
}

template <typename T> std::shared_ptr<T> rectangleMark(const Rect& r)
{
    auto mark = std::static_pointer_cast<T>(T::descriptor().create(r.origin));
    mark->resizeByMovingHandle(T::descriptor().creationSizingHandle, Point(r.width(), r.height()),
                               r.origin);
    mark->setHasShadow(true);
    return mark;
}

std::shared_ptr<Graphic> pen()
{
    auto mark = std::static_pointer_cast<Pen>(Pen::descriptor().create({10, 10}));
    mark->setPoints({{10, 10}, {30, 50}, {60, 20}, {90, 70}});
    return mark;
}

std::shared_ptr<Graphic> arrow()
{
    auto mark = ArrowNormal::descriptor().create({20, 20});
    mark->resizeByMovingHandle(1, {}, {90, 70});
    mark->setHasShadow(true);
    return mark;
}

std::shared_ptr<Graphic> text()
{
    auto mark = std::static_pointer_cast<Text>(Text::descriptor().create({10, 20}));
    mark->setColor(Color::rgb(1, 1, 1)); // light glyphs cast the shadow themselves
    mark->setContents(QStringLiteral("Kept"));
    return mark;
}

const KeptRaster& shadowOf(const Graphic& g)
{
    return g.keptShadow();
}

const KeptCase keptCases[] = {
    {"pen moved", pen,
     [](Graphic& g) {
         g.translateWithDelta({3, 1}, {});
     },
     [](const Graphic& g) -> const KeptRaster& { return static_cast<const Pen&>(g).keptStroke(); }},
    {"pen resized", pen, [](Graphic& g) { g.setSize(2); },
     [](const Graphic& g) -> const KeptRaster& { return static_cast<const Pen&>(g).keptStroke(); }},
    {"pen recoloured", pen, [](Graphic& g) { g.setColor(Color::rgb(0, 0, 1)); },
     [](const Graphic& g) -> const KeptRaster& { return static_cast<const Pen&>(g).keptStroke(); },
     false},
    {"arrow moved", arrow,
     [](Graphic& g) {
         g.translateWithDelta({0.5, 0}, {});
     },
     shadowOf},
    {"arrow turned round", arrow,
     [](Graphic& g) { static_cast<ArrowNormal&>(g).setIsInverted(true); }, shadowOf},
    {"arrow recoloured", arrow, [](Graphic& g) { g.setColor(Color::rgb(0, 1, 0, 0.5)); }, shadowOf},
    {"arrow loses its shadow", arrow, [](Graphic& g) { g.setHasShadow(false); }, shadowOf},
    {"rectangle resized",
     [] {
         return rectangleMark<ShapeRectangle>({20, 20, 60, 40});
     },
     [](Graphic& g) { g.setSize(2); }, shadowOf},
    {"text rewritten", text,
     [](Graphic& g) { static_cast<Text&>(g).setContents(QStringLiteral("Changed")); },
     [](const Graphic& g) -> const KeptRaster& { return static_cast<const Text&>(g).keptGlyphs(); },
     false},
};

class KeptDrawing : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptDrawing, IsReusedUntilTheMarkChangesAndNeverShowsTheOldPixels)
{
    const KeptCase& c = GetParam();
    auto mark = c.make();
    // Drawn once, nothing is kept; the same drawing asked for again is kept...
    const QImage first = draw(*mark);
    EXPECT_TRUE(c.kept(*mark).isEmpty());
    const QImage kept = draw(*mark);
    // A kept drawing puts the shape onto its shadow before both go onto the picture, which may
    // round a level away from drawing each onto it.
    EXPECT_LE(test::largestDifference(kept, first), 1);
    ASSERT_FALSE(c.kept(*mark).isEmpty());
    // ...and drawn from there the next time, pixel for pixel.
    EXPECT_EQ(draw(*mark), kept);

    c.change(*mark);
    if (c.dropsAtOnce) {
        EXPECT_TRUE(c.kept(*mark).isEmpty());
    }
    const QImage changed = draw(*mark);
    EXPECT_GT(test::largestDifference(changed, first), 1);
    EXPECT_LE(test::largestDifference(draw(*mark), changed), 1);
    EXPECT_LE(test::largestDifference(draw(*mark), changed), 1);
    // What a mark made that way from the start draws.
    auto fresh = c.make();
    c.change(*fresh);
    EXPECT_EQ(changed, draw(*fresh));
}

INSTANTIATE_TEST_SUITE_P(Marks, KeptDrawing, ::testing::ValuesIn(keptCases));

} // namespace
