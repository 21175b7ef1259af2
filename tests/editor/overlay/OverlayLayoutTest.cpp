// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/overlay/OverlayLayout.h"
#include "editor/content/ContentView.h"

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

struct LayoutCase {
    const char* name;
    QSizeF message;
    std::optional<QSizeF> subMessage;
    QSizeF panel;
    QRectF messageFrame;
    QRectF subMessageFrame;
    QRectF iconFrame;
};

class OverlayLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(OverlayLayoutCases, PlacesEachPartFromTheBottomUp)
{
    const LayoutCase& c = GetParam();
    const OverlayLayout layout = OverlayLayout::compute(c.message, c.subMessage);
    EXPECT_EQ(layout.panel, c.panel);
    EXPECT_EQ(layout.message, c.messageFrame);
    EXPECT_EQ(layout.subMessage, c.subMessageFrame);
    EXPECT_EQ(layout.icon, c.iconFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, OverlayLayoutCases,
    ::testing::Values(
        // At most 66 wide: the panel keeps its 110; 20 + Mh + 10 + 32 + 20 high.
        LayoutCase{
            "Narrow", {60, 18}, std::nullopt, {110, 100}, {25, 20, 60, 18}, {}, {39, 48, 32, 32}},
        LayoutCase{"JustOverTheMinimum",
                   {66.5, 18},
                   std::nullopt,
                   {110.5, 100},
                   {22, 20, 66.5, 18},
                   {},
                   {39, 48, 32, 32}},
        // 200 wide makes 244; a fractional width floors every x.
        LayoutCase{"Wide",
                   {200, 18.5},
                   std::nullopt,
                   {244, 100.5},
                   {22, 20, 200, 18.5},
                   {},
                   {106, 48.5, 32, 32}},
        // A sub message sits at 20 and lifts the rest by Sh + 4; a wider one sets the width.
        LayoutCase{"WithSubMessage",
                   {80, 18},
                   QSizeF(101, 15),
                   {145, 119},
                   {32, 39, 80, 18},
                   {22, 20, 101, 15},
                   {56, 67, 32, 32}},
        LayoutCase{"EmptyMessage",
                   {4, 18},
                   std::nullopt,
                   {110, 100},
                   {53, 20, 4, 18},
                   {},
                   {39, 48, 32, 32}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayLayout, PartsKeepTheirDistanceFromThePanelsBottomInWidgetCoordinates)
{
    // A panel 100.5 high is 101 pixels; the message 20 above its bottom and 18.5 high.
    EXPECT_EQ(OverlayLayout::toWidget(QRectF(22, 20, 200, 18.5), 101), QRect(22, 62, 200, 19));
    EXPECT_EQ(OverlayLayout::toWidget(QRectF(39, 48, 32, 32), 100), QRect(39, 20, 32, 32));
}

TEST(ContentView, FloatsAPanelCentredAcrossAndJustAboveTheMiddle)
{
    // x = floor(600·0.5 − 244/2) = 178; y up = floor(400·0.51 − 100/2) = 154, so the top is
    // 400 − 154 − 100 = 146.
    EXPECT_EQ(ContentView::floatingPanelFrame({600, 400}, {244, 100}), QRect(178, 146, 244, 100));
    // Odd sizes floor before the size is rounded: x = floor(150.5 − 55.25) = 95, y up =
    // floor(153.51 − 50.25) = 103; the 101-pixel panel keeps that bottom edge.
    EXPECT_EQ(ContentView::floatingPanelFrame({301, 301}, {110.5, 100.5}), QRect(95, 97, 111, 101));
}

TEST(ContentView, KeepsItsFloatingPanelInPlaceAcrossResizes)
{
    ContentView view;
    view.resize(600, 400);
    view.show();
    auto* panel = new QWidget(&view);
    view.setFloatingPanel(panel, {110, 100});
    EXPECT_EQ(panel->geometry(), ContentView::floatingPanelFrame({600, 400}, {110, 100}));
    view.resize(800, 300);
    EXPECT_EQ(panel->geometry(), ContentView::floatingPanelFrame({800, 300}, {110, 100}));
    panel->setParent(nullptr);
    EXPECT_EQ(view.floatingPanel(), nullptr) << "a panel that left is forgotten";
    view.resize(500, 500);
    EXPECT_EQ(panel->geometry(), ContentView::floatingPanelFrame({800, 300}, {110, 100}));
    delete panel;
}

} // namespace
} // namespace scrivlet
