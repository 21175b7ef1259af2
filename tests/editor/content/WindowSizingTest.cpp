// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/WindowSizing.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

TEST(WindowSizing, EachSideTakesTheContentWithinTheScreenAndAtLeastTheMinimum)
{
    const Size screen(1440, 900);
    const Size minimum(545, 310);
    const double extra = 52; // title bar and toolbar
    struct Case {
        const char* name = nullptr;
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

TEST(WindowSizing, AFrameIsMadeToLieInsideTheAreaMovingAsLittleAsItTakes)
{
    // A work area below a 24-point top panel of a 1280 x 800 screen, and one of a second screen
    // on its right.
    const Rect area(0, 24, 1280, 776);
    const Rect rightScreen(1280, 0, 1920, 1080);
    struct Case {
        const char* name = nullptr;
        Rect frame;
        Rect area;
        Rect inside;
    };
    const Case cases[] = {
        {"inside: unchanged", {100, 100, 800, 600}, area, {100, 100, 800, 600}},
        {"as big as the area", {0, 24, 1280, 776}, area, {0, 24, 1280, 776}},
        {"the whole screen, under the panel", {0, 0, 1282, 825}, area, {0, 24, 1280, 776}},
        {"over the right and bottom edges: moved back",
         {900, 500, 800, 600},
         area,
         {480, 200, 800, 600}},
        {"over the left and top edges: moved in", {-50, 10, 800, 600}, area, {0, 24, 800, 600}},
        {"too wide only: keeps its y", {300, 100, 1500, 500}, area, {0, 100, 1280, 500}},
        {"too tall only: keeps its x", {300, 100, 500, 900}, area, {300, 24, 500, 776}},
        {"on a second screen", {1200, 900, 1000, 500}, rightScreen, {1280, 580, 1000, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowSizing::frameInsideArea(c.frame, c.area), c.inside) << c.name;
}

TEST(WindowSizing, AWindowOnScreenSizedForAPictureLargerThanTheScreenStaysInsideIt)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    QWidget content(&window);
    // A minimum wider than the screen must not hold the window over its edge either.
    window.setMinimumSize(available.width() + 100, 100);
    window.setGeometry(available.x() + 200, available.y() + 150, 300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    WindowSizing::resizeForContentSize(window, Size::fromQt(QSizeF(available.size() * 2)),
                                       &content);
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().x() << ", " << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    EXPECT_EQ(window.frameGeometry().size(), available.size());
}

} // namespace
} // namespace scrivlet
