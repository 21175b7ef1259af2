// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/gif/FrameDifference.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace scrivlet;

namespace {

// The background of every test frame. The edits below change only its red channel, or set whole
// colours.
constexpr QRgb kPage = qRgb(232, 232, 232);

// Each call builds a fresh image, so tests can edit one frame without touching another. RGBX8888
// is used rather than RGB32; pixel() still answers a QRgb to compare against.
QImage page(QSize size = QSize(16, 12))
{
    QImage image(size, QImage::Format_RGBX8888);
    image.fill(QColor::fromRgb(kPage));
    return image;
}

// Only red moves, by `by` levels. qRgb masks each channel to 8 bits, so shifts beyond 0..255 would
// wrap; callers keep `by` small around kPage.
QRgb shifted(QRgb colour, int by)
{
    return qRgb(qRed(colour) + by, qGreen(colour), qBlue(colour));
}

} // namespace

TEST(FrameDifferenceTest, TheFirstFrameIsWholeAndOpaque)
{
    FrameDifference difference;
    const QImage first = page();
    // With nothing before it, the first frame reports its whole rectangle and all its pixels. An
    // empty `changed` mask stands for no transparent pixels.
    const FrameDifference::Change change = difference.next(first);
    EXPECT_EQ(change.area, first.rect());
    EXPECT_TRUE(change.changed.empty());
    EXPECT_EQ(change.pixels, first);
}

// A second frame, made from the first by `edit`, and the rectangle it should report.
struct ChangeCase {
    // A label for the test name; PrintTo and the name generator below both print it.
    const char* name;
    // Applied to a copy of the first page to make the second frame.
    std::function<void(QImage&)> edit;
    // The bounding rectangle expected from the second next() call; a null QRect means no change.
    QRect area;
};

// gtest cannot print a std::function, so failures name the case instead.
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class FrameDifferenceChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FrameDifferenceChangeTest, ReportsTheBoundsOfTheChangedPixels)
{
    FrameDifference difference;
    const QImage first = page();
    // The first frame only primes the comparison; its own result is tested above.
    difference.next(first);
    QImage second = first.copy();
    GetParam().edit(second);
    const FrameDifference::Change change = difference.next(second);
    EXPECT_EQ(change.area, GetParam().area);
    // An unchanged frame gives an empty area and null pixels, and `changed` is not checked.
    if (change.area.isEmpty()) {
        EXPECT_TRUE(change.pixels.isNull());
        return;
    }
    ASSERT_EQ(change.pixels.size(), change.area.size());
    // `changed` holds one byte per pixel of the rectangle, row by row.
    ASSERT_EQ(change.changed.size(), size_t(change.area.width() * change.area.height()));
    // Inside the rectangle: the new colours, and which pixels changed.
    for (int y = 0; y < change.area.height(); ++y)
        for (int x = 0; x < change.area.width(); ++x) {
            const QPoint at = change.area.topLeft() + QPoint(x, y);
            const QRgb now = second.pixel(at);
            // The expected mask follows the rule the cases rely on. Red counts as changed only
            // past kTolerance; green and blue count as changed on any difference.
            const bool moved = std::abs(qRed(now) - qRed(kPage)) > FrameDifference::kTolerance ||
                               qGreen(now) != qGreen(kPage) || qBlue(now) != qBlue(kPage);
            // Every pixel inside the rectangle carries its new colour, including pixels the mask
            // marks as unchanged.
            EXPECT_EQ(change.pixels.pixel(x, y), now) << "at " << at.x() << ", " << at.y();
            EXPECT_EQ(change.changed[size_t(y) * size_t(change.area.width()) + size_t(x)],
                      moved ? 1 : 0)
                << "at " << at.x() << ", " << at.y();
        }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FrameDifferenceChangeTest,
    ::testing::Values(ChangeCase{"Nothing", [](QImage&) {}, QRect()},
                      ChangeCase{"ShimmerWithinTolerance",
                                 [](QImage& f) {
                                     // Exactly kTolerance in either direction is still no change:
                                     // the bound is inclusive.
                                     f.setPixel(3, 3, shifted(kPage, FrameDifference::kTolerance));
                                     f.setPixel(9, 7, shifted(kPage, -FrameDifference::kTolerance));
                                 },
                                 QRect()},
                      ChangeCase{"OnePixelJustBeyondTolerance",
                                 [](QImage& f) {
                                     // One level beyond the tolerance makes the single pixel its
                                     // own 1 × 1 rectangle.
                                     f.setPixel(5, 4,
                                                shifted(kPage, FrameDifference::kTolerance + 1));
                                 },
                                 QRect(5, 4, 1, 1)},
                      ChangeCase{"ABlock",
                                 [](QImage& f) {
                                     // Rows 2 to 5 and columns 4 to 8, so the rectangle is
                                     // QRect(4, 2, 5, 4).
                                     for (int y = 2; y < 6; ++y)
                                         for (int x = 4; x < 9; ++x)
                                             f.setPixel(x, y, qRgb(48, 112, 224));
                                 },
                                 QRect(4, 2, 5, 4)},
                      // Far apart, as a moving pointer and a line being typed: one rectangle holds
                      // both, the pixels between them transparent.
                      ChangeCase{"TwoCorners",
                                 [](QImage& f) {
                                     // From (1, 1) to (14, 10) inclusive gives width 14 and height
                                     // 10.
                                     f.setPixel(1, 1, qRgb(0, 0, 0));
                                     f.setPixel(14, 10, qRgb(200, 0, 0));
                                 },
                                 QRect(1, 1, 14, 10)},
                      ChangeCase{"TheLastColumnAndRow",
                                 [](QImage& f) {
                                     // (15, 0) and (0, 11) are the last column and row of the 16 ×
                                     // 12 page, so the bounds must include the right and bottom
                                     // edges.
                                     f.setPixel(15, 0, qRgb(0, 0, 0));
                                     f.setPixel(0, 11, qRgb(0, 0, 0));
                                 },
                                 QRect(0, 0, 16, 12)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameDifferenceTest, ComparesWithTheColourLastWrittenSoASlowFadeStillShows)
{
    // Two levels a frame: never beyond the tolerance from one frame to the next, but the third
    // frame is four levels from what was written at the first.
    FrameDifference difference;
    QImage frame = page();
    difference.next(frame);
    frame.setPixel(6, 6, shifted(kPage, 2));
    // Two levels is within the tolerance. Nothing is reported, so the remembered colour stays
    // kPage.
    EXPECT_TRUE(difference.next(frame).area.isEmpty());
    frame.setPixel(6, 6, shifted(kPage, 4));
    // Four levels from kPage, the colour last written, is beyond the tolerance even though it is
    // only two levels from the previous frame.
    const FrameDifference::Change change = difference.next(frame);
    EXPECT_EQ(change.area, QRect(6, 6, 1, 1));
    // Written now: the next frame with the same colour changes nothing.
    EXPECT_TRUE(difference.next(frame).area.isEmpty());
}

TEST(FrameDifferenceTest, APixelThatGoesBackIsWrittenAgain)
{
    FrameDifference difference;
    QImage frame = page();
    difference.next(frame);
    frame.setPixel(2, 2, qRgb(0, 0, 0));
    // Black is written, so black becomes the colour remembered for (2, 2).
    EXPECT_EQ(difference.next(frame).area, QRect(2, 2, 1, 1));
    frame.setPixel(2, 2, kPage);
    const FrameDifference::Change back = difference.next(frame);
    // Returning to the page colour is compared with the black last written, so it is reported. The
    // pixel carried is kPage itself.
    EXPECT_EQ(back.area, QRect(2, 2, 1, 1));
    EXPECT_EQ(back.pixels.pixel(0, 0), kPage);
}
