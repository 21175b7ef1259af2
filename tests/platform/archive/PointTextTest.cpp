// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/archive/PointText.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// A text and the point it should parse to, or nullopt where the text must be refused.
struct ParseCase {
    const char* text;
    std::optional<Point> point;
};

class PointTextParse : public testing::TestWithParam<ParseCase> {};

} // namespace

TEST_P(PointTextParse, ReadsDecimalFormsOnly)
{
    const ParseCase& c = GetParam();
    // The optionals are equal when both are empty or both hold the same point; the input text is
    // printed on failure.
    EXPECT_EQ(PointText::parse(QString::fromUtf8(c.text)), c.point) << c.text;
}

// Accepted: plain decimals with an optional sign, a leading or trailing point and an exponent,
// with spaces around the braces and the comma. Refused: missing braces or parts, a third number,
// non-finite values, 1e400, which overflows a double, hexadecimal, a decimal comma and digits from
// another script.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointTextParse,
    testing::Values(
        // The forms other writers use: integers, one decimal, exponents, odd spacing.
        ParseCase{"{93, 60}", Point(93, 60)}, ParseCase{"{424.0, 775.0}", Point(424, 775)},
        ParseCase{"{-1.5e3, 2E-2}", Point(-1500, 0.02)}, ParseCase{" { 1 ,2 } ", Point(1, 2)},
        ParseCase{"{+.5, 7.}", Point(0.5, 7)},
        // Not points.
        ParseCase{"", std::nullopt}, ParseCase{"{1, 2", std::nullopt},
        ParseCase{"1, 2}", std::nullopt}, ParseCase{"{1 2}", std::nullopt},
        ParseCase{"{1, 2, 3}", std::nullopt}, ParseCase{"{, 2}", std::nullopt},
        ParseCase{"{nan, 1}", std::nullopt}, ParseCase{"{inf, 1}", std::nullopt},
        ParseCase{"{1e400, 1}", std::nullopt}, ParseCase{"{0x10, 1}", std::nullopt},
        ParseCase{"{1,5, 2}", std::nullopt}, ParseCase{"{١, 2}", std::nullopt}));

TEST(PointText, WritesTheShortestExactForm)
{
    EXPECT_EQ(PointText::format({93, 60}), QStringLiteral("{93, 60}"));
    EXPECT_EQ(PointText::format({0.1, -2.5}), QStringLiteral("{0.1, -2.5}"));
    // Round trips must give back the same double: the thirds need every digit, and 5e-324 is the
    // smallest subnormal double.
    for (const Point p : {Point(1.0 / 3, 2.0 / 3), Point(1e-300, -123456.789), Point(5e-324, 1e6)})
        EXPECT_EQ(PointText::parse(PointText::format(p)), p);
}

TEST(PointText, RefusesOverlongText)
{
    // Two hundred ones make a finite number near 1.1e199, so the refusal rests on the length of
    // the text and not on its value.
    EXPECT_EQ(PointText::parse(QStringLiteral("{") + QString(200, u'1') + QStringLiteral(", 1}")),
              std::nullopt);
}
