// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/WindowSizing.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

TEST(WindowSizing, EachSideTakesTheContentWithinTheScreenAndAtLeastTheMinimum)
{
    const Size screen(1440, 900);
    const Size minimum(545, 310);
    const double extra = 52; // title bar and toolbar
    struct Case {
        const char* name;
        Size content;
        Size frame;
    };
    const Case cases[] = {
        {"fits", {800, 600}, {826, 678}},
        {"tiny: the minimum", {100, 50}, {545, 310}},
        {"too wide only", {2000, 600}, {1440, 678}},
        {"too tall only", {800, 1000}, {826, 900}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowSizing::frameSizeForContentSize(c.content, screen, extra, minimum), c.frame)
            << c.name;
    }
}

TEST(WindowSizing, OnlyASideStrictlyGreaterThanTheScreenTakesTheScreens)
{
    // A minimum wider than the screen tells the two rules apart: a frame exactly as wide as the
    // screen is not greater, so it is raised to the minimum; one point more takes the screen's.
    const Size screen(1000, 700);
    const Size minimum(1200, 310);
    EXPECT_EQ(WindowSizing::frameSizeForContentSize({974, 10}, screen, 0, minimum),
              Size(1200, 310));
    EXPECT_EQ(WindowSizing::frameSizeForContentSize({975, 10}, screen, 0, minimum),
              Size(1000, 310));
}

} // namespace
} // namespace scrivlet
