// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/PointText.h"

#include <QLocale>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using namespace scrivlet;

namespace {

// One row of the parse table: the text to read and the point it must give, or nullopt when the
// text must be refused.
struct ParseCase {
    const char* text;
    std::optional<Point> point;
};

// Parameterised over ParseCase so each row passes or fails on its own. The row's text is streamed
// into the failure message to name it.
class PointTextParse : public testing::TestWithParam<ParseCase> {};

} // namespace

TEST_P(PointTextParse, ReadsDecimalFormsOnly)
{
    const ParseCase& c = GetParam();
    // Optionals are compared, so a refused text must give exactly nullopt, and an accepted one
    // must give both coordinates exactly equal, not just close.
    EXPECT_EQ(PointText::parse(QString::fromUtf8(c.text)), c.point) << c.text;
}

// Accepted forms include a leading plus and a bare point on either side of the digits. Refused: a
// missing brace or comma, a third field, an empty field, nan, inf, a value past the double range
// (1e400), hex, a decimal comma (which yields three fields), and a digit outside ASCII.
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
    // Fixed or with an exponent, whichever is shorter; fixed when both are as long.
    const struct {
        Point point;
        const char* text{};
    } cases[] = {
        {{93, 60}, "{93, 60}"},
        {{0.1, -2.5}, "{0.1, -2.5}"},
        {{10000, 100000}, "{10000, 1e+05}"},
        {{1500000, 1e6}, "{1500000, 1e+06}"},
        {{0.00012, 0.0001}, "{0.00012, 1e-04}"},
        {{1.5e-05, 123456789012.5}, "{1.5e-05, 123456789012.5}"},
        {{-0.0, 0}, "{-0, 0}"},
        {{-1.7976931348623157e308, 5e-324}, "{-1.7976931348623157e+308, 5e-324}"},
    };
    // Each case goes through both overloads: the QString one and the one that fills a
    // kMaxFormatted buffer and answers a string_view. The two must agree. For a tie, 10000 is five
    // characters and so is 1e+04, so the fixed form wins; 100000 is six against the five of 1e+05,
    // so the exponent wins.
    for (const auto& c : cases) {
        EXPECT_EQ(PointText::format(c.point), QString::fromLatin1(c.text));
        std::array<char, PointText::kMaxFormatted> buffer{};
        EXPECT_EQ(PointText::format(c.point, buffer), std::string_view(c.text));
    }
    // These values need many significant digits, so they check that the shortest form still parses
    // back to an equal point.
    for (const Point p : {Point(1.0 / 3, 2.0 / 3), Point(1e-300, -123456.789), Point(5e-324, 1e6)})
        EXPECT_EQ(PointText::parse(PointText::format(p)), p);
}

TEST(PointText, WritesWhatEarlierSavesWrote)
{
    // Earlier saves wrote each number with Qt's shortest 'g' form; a document saved again must
    // not change. Random bit patterns reach every exponent, the rest are canvas-like values.
    QRandomGenerator random(7);
    // Odd i uses random bits reinterpreted as a double. Even i uses an integer in [-2000000,
    // 2000000) divided by 2^(i % 12). For example, i = 10 divides by 1024, so the value is an
    // exact binary fraction.
    for (int i = 0; i < 20000; ++i) {
        double v = i % 2 ? std::bit_cast<double>(random.generate64())
                         : double(qint64(random.bounded(4000000)) - 2000000) / (1 << (i % 12));
        // NaN and infinity are refused by parse (see the table). Zero's sign is covered by the
        // {-0, 0} case above.
        if (!std::isfinite(v) || v == 0)
            continue;
        const QString number = QString::number(v, 'g', QLocale::FloatingPointShortest);
        // The second coordinate is fixed at 1, so only the first number is compared with Qt's
        // text. ASSERT stops at the first mismatch rather than reporting thousands.
        ASSERT_EQ(PointText::format({v, 1}), QStringLiteral("{%1, 1}").arg(number)) << v;
        EXPECT_EQ(PointText::parse(PointText::format({v, v})), Point(v, v));
    }
}

TEST(PointText, RefusesOverlongText)
{
    // The number is 1 followed by 200 ones, about 1.1e200, which is finite and well formed. So
    // only the length of the text can be the reason it is refused.
    EXPECT_EQ(PointText::parse(QStringLiteral("{") + QString(200, u'1') + QStringLiteral(", 1}")),
              std::nullopt);
}
