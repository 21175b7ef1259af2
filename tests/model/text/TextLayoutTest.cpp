// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/TextLayout.h"

#include "model/marks/Text.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace scrivlet;

namespace {

// The measurement as it was made when every attempt laid the text out afresh, shaping it again:
// the reference the layout that shapes a text once must agree with.
class FreshLayouts {
public:
    // How many layouts the last measure() made.
    int attempts = 0;

    TextLayout::Measurement measure(const QString& text, const TextFormat& format, double width)
    {
        attempts = 0;
        const TextLayout::Measurement m = layout(text, format, width);
        double used = std::ceil(m.width - 1e-9);
        for (double step = 1; used < width; step *= 2) {
            const TextLayout::Measurement at = layout(text, format, used);
            if (at.numberOfLines == m.numberOfLines && at.height == m.height)
                break;
            used = std::min(used + step, width);
        }
        return {std::max(used, m.width), m.height, m.numberOfLines};
    }

private:
    TextLayout::Measurement layout(const QString& text, const TextFormat& format, double width)
    {
        ++attempts;
        static const QImage device = [] {
            QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.setDotsPerMeterX(2835); // 72 dots per inch
            image.setDotsPerMeterY(2835);
            return image;
        }();
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        const double lineWidth = std::max(width - 2 * TextLayout::linePadding, 0.0);
        double y = 0;
        double used = 0;
        int lines = 0;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, format.font(), &device);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLeadingIncluded(true);
                line.setLineWidth(lineWidth);
                line.setPosition(QPointF(TextLayout::linePadding, y));
                y += line.height();
                used = std::max(used, line.naturalTextWidth());
                ++lines;
            }
            layout.endLayout();
        }
        return {used + 2 * TextLayout::linePadding, y, lines};
    }
};

TextFormat formatOf(double size, bool bold = false, bool italic = false, bool underlined = false)
{
    TextFormat f;
    f.fontName = QStringLiteral("Helvetica Neue");
    f.fontSize = size;
    f.isBold = bold;
    f.isItalic = italic;
    f.isUnderlined = underlined;
    return f;
}

const char16_t* const ordinaryTexts[] = {
    u"Text",
    u"Hello world",
    u"Wrapped words in a narrow box that go on for a while, with figures: 12,345.67",
    u"Italic gj\nsecond line",
    u"mmmmmmmmmmmmmmmmmmmmmmmmmm",
    u"\U0001F600 smile \U0001F44D\U0001F3FD",
    u"trailing newline\n",
    u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 and hello",
    u"Gr\u00F6\u00DFen\u00E4nderung f\u00FCr \u00E9t\u00E9s",
    u"tab\tstop, fjord ffl",
    u"Wolf, Vase, Tafel, AVA",
};

const TextFormat ordinaryFormats[] = {
    formatOf(20),
    formatOf(28, true),
    formatOf(43, false, true),
    formatOf(28, true, true, true),
    formatOf(10),
    formatOf(120, false, true),
};

// No wrapping, and boxes from wide to narrower than a letter.
const double ordinaryWidths[] = {TextLayout::maximumWidth, 400, 120, 45, 20};

} // namespace

TEST(TextLayout, FittingOrdinaryTextGivesTheSizeEachAttemptLaidOutAfreshGave)
{
    // The text is shaped once and only broken into lines again for each width the search for
    // the box's width tries; every answer is the one a fresh layout per attempt gave.
    FreshLayouts fresh;
    int searchesOfSeveralAttempts = 0;
    for (const char16_t* contents : ordinaryTexts) {
        const QString text = QString::fromUtf16(contents);
        for (const TextFormat& format : ordinaryFormats) {
            for (const double width : ordinaryWidths) {
                SCOPED_TRACE(text.toStdString() + " at " + std::to_string(format.fontSize) +
                             " points, " + std::to_string(width) + " wide");
                const TextLayout::Measurement expected = fresh.measure(text, format, width);
                const TextLayout::Measurement m = TextLayout::shared().measure(text, format, width);
                EXPECT_EQ(m.width, expected.width);
                EXPECT_EQ(m.height, expected.height);
                EXPECT_EQ(m.numberOfLines, expected.numberOfLines);
                if (fresh.attempts > 2)
                    ++searchesOfSeveralAttempts;
            }
        }
    }
    // The table reaches the search past its first try (letters leaning past their advance).
    EXPECT_GT(searchesOfSeveralAttempts, 0);
}

TEST(TextLayout, LinesBrokenAgainDrawAsLinesLaidOutAtOnce)
{
    // The shared layout breaks the shaped text at several widths before the last; a layout of
    // its own lays it out at the last width at once. Both draw the same pixels and outlines.
    const QString text = QStringLiteral("Leaning italic words, wrapped\nover \U0001F600 lines ffi");
    const TextFormat format = formatOf(28, false, true, true);
    for (const double width : {300.0, 90.0, 37.0}) {
        SCOPED_TRACE(width);
        TextLayout& shared = TextLayout::shared();
        for (const double before : {TextLayout::maximumWidth, 150.0, 60.0})
            shared.measure(text, format, before);
        TextLayout own;
        const auto drawn = [&](TextLayout& layout) {
            QImage image(420, 480, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
            layout.draw(painter, QPointF(4, 4), text, format, width);
            return image;
        };
        EXPECT_EQ(drawn(shared), drawn(own));
        EXPECT_EQ(shared.glyphOutlines(text, format, width),
                  own.glyphOutlines(text, format, width));
    }
}

TEST(TextLayout, GlyphOutlinesStrokedOneByOneMakeTheOutlineOfTheWholeText)
{
    // One path for every glyph with an outline (not the spaces), each within its own line; stroked
    // one after the other they make the outline that the whole text stroked as one path makes,
    // but where the antialiased edges of two glyphs' outlines meet.
    const QString text = QStringLiteral("Outlined words wrapped\nover several lines of a note");
    const TextFormat format = formatOf(28, false, false, false);
    const double width = 160;
    const TextLayout::GlyphOutlines glyphs =
        TextLayout::shared().glyphOutlines(text, format, width);
    EXPECT_EQ(glyphs.placed.size(), size_t(text.size() - text.count(u' ') - text.count(u'\n')));
    // Each different glyph once: far fewer shapes than glyphs.
    EXPECT_LT(glyphs.shapes.size(), glyphs.placed.size() * 3 / 4);
    std::vector<QPainterPath> outlines;
    QPainterPath whole;
    for (const TextLayout::GlyphOutlines::Placed& glyph : glyphs.placed) {
        ASSERT_LT(glyph.shape, glyphs.shapes.size());
        ASSERT_FALSE(glyphs.shapes[glyph.shape].isEmpty());
        outlines.push_back(glyphs.shapes[glyph.shape].translated(glyph.position));
        EXPECT_LT(outlines.back().boundingRect().height(), 40);
        whole.addPath(outlines.back());
    }
    const auto stroked = [](const std::vector<QPainterPath>& paths) {
        QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.translate(10, 10);
        for (const QPainterPath& path : paths)
            painter.drawPath(path);
        return image;
    };
    const QImage oneByOne = stroked(outlines);
    const QImage asOne = stroked({whole});
    int inked = 0;
    int differing = 0;
    int largest = 0;
    for (int y = 0; y < asOne.height(); ++y) {
        for (int x = 0; x < asOne.width(); ++x) {
            const int a = qAlpha(asOne.pixel(x, y));
            const int difference = std::abs(a - qAlpha(oneByOne.pixel(x, y)));
            inked += a > 0 ? 1 : 0;
            differing += difference > 2 ? 1 : 0;
            largest = std::max(largest, difference);
        }
    }
    ASSERT_GT(inked, 5000);
    // About 1 % of the outline's pixels, by up to a quarter of their opacity (measured 0.9 %, 61).
    EXPECT_LT(differing, inked / 50);
    EXPECT_LE(largest, 80);
}

namespace {

class TextFitting : public testing::Test {
protected:
    void SetUp() override { Graphic::registerDefaults(UserDefaults::standard()); }
    void TearDown() override { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(TextFitting, ShapesTheTextOnceHoweverManyWidthsItTries)
{
    const struct {
        const char* name;
        QString contents;
        double fontSize;
        bool italic;
        double wrapWidth; // 0: none yet
    } cases[] = {
        // Unwrapped: laid out without a width, then at the width it uses.
        {"one line", QStringLiteral("A line of its own, shaped once"), 28, false, 0},
        {"wrapped", QStringLiteral("Words wrapped in a box narrower than they are"), 20, false, 90},
        // Letters leaning past their advance, tried at several widths.
        {"leaning", QStringLiteral("ffff\nlean leaning f"), 120, true, 0},
        {"combining marks",
         QStringLiteral("a") + QString(31, QChar(0x0301)) + QStringLiteral(" a\u0308\u0301"), 43,
         false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = std::static_pointer_cast<Text>(Text::descriptor().create({20, 400}));
        text->setContents(c.contents);
        text->setFontSize(c.fontSize);
        text->setIsItalic(c.italic);
        if (c.wrapWidth > 0)
            text->setTextContainerWidth(c.wrapWidth);
        TextLayout& layout = TextLayout::shared();
        const qint64 before = layout.shapingCount();
        text->setSizeToMatchContents();
        EXPECT_EQ(layout.shapingCount() - before, 1);

        // Laid out again in its box as drawing does, outlines and all, and in another colour, it
        // is not shaped again.
        const double box = std::max(text->bounds().width(), text->minimumWrapWidth());
        for (const Color& color : {Color::rgb(1, 0, 0), Color::rgb(0, 0, 1)}) {
            text->setColor(color);
            EXPECT_FALSE(
                layout.glyphOutlines(text->contents(), text->format(), box).placed.empty());
            EXPECT_EQ(layout.measure(text->contents(), text->format(), box).numberOfLines,
                      text->numberOfLines());
        }
        EXPECT_EQ(layout.shapingCount() - before, 1);
    }
}
