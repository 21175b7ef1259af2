// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own kinds in the registry: the names files store, the tool numbers settings keep
// and the usage names reports carry never change, and neither does their order.

#include "model/marks/MarkKinds.h"
#include "model/marks/Pen.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace scrivlet;

namespace {

struct Registered {
    const char* name;
    int tool;
    const char* usage;
    DrawingPass pass;
};

// clang-format off
const Registered builtIn[] = {
    {"ArrowNormal",      0, "Arrows",            DrawingPass::Marks},
    {"ArrowLine",        1, "Lines",             DrawingPass::Marks},
    {"ShapeRectangle",   4, "Rectangles",        DrawingPass::Marks},
    {"ShapeCircle",      5, "Ovals",             DrawingPass::Marks},
    {"OverlayRectangle", 2, "Rectange Overlays", DrawingPass::Marks},
    {"OverlayCircle",    3, "Oval Overlays",     DrawingPass::Marks},
    {"Pen",              6, "Pens",              DrawingPass::Marks},
    {"Pixelate",         8, "Pixelates",         DrawingPass::Pixelated},
    {"Text",             7, "Texts",             DrawingPass::Marks},
};
// clang-format on

TEST(MarkKindsRegistry, ListsTheProgramsKindsWithTheirFixedValuesInOrder)
{
    const auto& all = MarkKinds::all();
    ASSERT_EQ(all.size(), std::size(builtIn));
    for (size_t i = 0; i < all.size(); ++i) {
        const Registered& expected = builtIn[i];
        SCOPED_TRACE(expected.name);
        const GraphicClass& cls = *all[i].graphicClass;
        EXPECT_EQ(cls.name, QLatin1String(expected.name));
        EXPECT_EQ(cls.toolNumber, expected.tool);
        EXPECT_EQ(cls.usageName, QLatin1String(expected.usage));
        EXPECT_EQ(cls.drawingPass, expected.pass);
        EXPECT_EQ(MarkKinds::forTool(expected.tool), &cls);
        EXPECT_EQ(MarkKinds::named(cls.name), &all[i]);
        // The bare mark is of the kind.
        EXPECT_EQ(&all[i].makeBare()->graphicClass(), &cls);
    }
    for (const int none : {-1, 9, 10, 11, 12})
        EXPECT_EQ(MarkKinds::forTool(none), nullptr) << none;
    EXPECT_EQ(MarkKinds::named(QStringLiteral("Graphic")), nullptr);
}

TEST(MarkKindsRegistry, RefusesASecondKindOfTheSameNameOrTool)
{
    EXPECT_FALSE(MarkKinds::add<Pen>());
    EXPECT_FALSE(MarkKinds::add(MarkKinds::Kind{}));
    EXPECT_EQ(MarkKinds::all().size(), std::size(builtIn));
}

} // namespace
