// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/ModelConstants.h"
#include "model/marks/Text.h"
#include "model/text/TextLayout.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/RenderTestSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

const Color lightYellow = Color::rgb(1, 0.9, 0); // luma 0.86
const Color darkBlue = Color::rgb(0, 0, 1);      // luma 0.07

class TextDrawingTest : public testing::Test {
protected:
    void SetUp() override { Graphic::registerDefaults(UserDefaults::standard()); }
    void TearDown() override { QCoreApplication::processEvents(); }

    static std::shared_ptr<Text> makeText(Point at, const QString& contents, const Color& color,
                                          bool outline, double fontSize = 28)
    {
        auto text = std::static_pointer_cast<Text>(Text::descriptor().create(at));
        text->setContents(contents);
        text->setColor(color);
        text->setHasOutline(outline);
        text->setFontSize(fontSize);
        text->setSizeToMatchContents();
        return text;
    }
};

// What kinds of pixel a drawing holds.
struct Inks {
    int shadow = 0;      // black and see-through: only a shadow paints these
    int blackOpaque = 0; // a black outline
    int whiteOpaque = 0; // a white outline
    int glyph = 0;       // the text's own colour
};

Inks inksOf(const QImage& image, const Color& glyphColor)
{
    Inks inks;
    const QColor g = glyphColor.toQt();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            const bool black = qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
            if (black && a < 255)
                ++inks.shadow;
            if (black && a == 255)
                ++inks.blackOpaque;
            if (a == 255 && qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255)
                ++inks.whiteOpaque;
            if (a == 255 && qRed(p) == g.red() && qGreen(p) == g.green() && qBlue(p) == g.blue())
                ++inks.glyph;
        }
    return inks;
}

QImage drawText(const Text& text, QSize pixels, double scale = 1, bool edited = false)
{
    return render(RenderSetup{pixels, scale},
                  [&](GraphicsContext& gc) { text.drawContentsInView(gc, {}, false, edited); });
}

// The pixel rectangle of a canvas rectangle in an image `imageHeight` points tall.
QRect pixelRect(const Rect& r, double imageHeight, double scale)
{
    return QRect(QPoint(int(std::floor(r.minX() * scale)),
                        int(std::floor((imageHeight - r.maxY()) * scale))),
                 QPoint(int(std::ceil(r.maxX() * scale)) - 1,
                        int(std::ceil((imageHeight - r.minY()) * scale)) - 1));
}

QRect inkBounds(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

TEST_F(TextDrawingTest, ShadowAndOutlineFollowTheLightnessOfTheColour)
{
    const struct {
        const char* name = nullptr;
        Color color;
        bool outline = false;
        bool shadow = false;
        bool blackOutline = false;
        bool whiteOutline = false;
    } cases[] = {
        {"light, no outline: the glyphs cast the shadow", lightYellow, false, true, false, false},
        {"light with outline: black outline", lightYellow, true, false, true, false},
        {"dark with outline: white outline with a shadow", darkBlue, true, true, false, true},
        {"dark, no outline: nothing but glyphs", darkBlue, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = makeText({20, 80}, "HI", c.color, c.outline, 40);
        const Inks inks = inksOf(drawText(*text, {140, 100}), c.color);
        EXPECT_GT(inks.glyph, 20);
        EXPECT_EQ(inks.blackOpaque > 0, c.blackOutline);
        EXPECT_EQ(inks.whiteOpaque > 0, c.whiteOutline);
        if (!c.blackOutline) { // a black outline's soft edge looks like a shadow
            EXPECT_EQ(inks.shadow > 0, c.shadow);
        }
    }
}

TEST_F(TextDrawingTest, OutlineHasTheWidthOfOutlineSizeAroundTheGlyphs)
{
    // A white outline 5 points wide, half of it outside the glyphs: ink reaches 2.5 points
    // further than the glyphs alone.
    auto plain = makeText({20, 80}, "I", darkBlue, false, 40);
    auto outlined = makeText({20, 80}, "I", darkBlue, true, 40);
    const QRect glyphs = inkBounds(drawText(*plain, {100, 100}));
    QImage image = drawText(*outlined, {100, 100});
    QRect white;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0 && qRed(image.pixel(x, y)) > 128)
                white |= QRect(x, y, 1, 1);
    EXPECT_NEAR(glyphs.left() - white.left(), 2.5, 1);
    EXPECT_NEAR(white.right() - glyphs.right(), 2.5, 1);
}

TEST_F(TextDrawingTest, EditedTextDrawsTheFrameAndOutlineButNoGlyphs)
{
    auto text = makeText({20, 80}, "HI", darkBlue, true, 40);
    const Inks edited = inksOf(drawText(*text, {140, 100}, 1, true), darkBlue);
    EXPECT_EQ(edited.glyph, 0);
    EXPECT_GT(edited.whiteOpaque, 0);

    const QImage creating = render(QSize{140, 100}, [&](GraphicsContext& gc) {
        text->drawContentsInView(gc, {}, true, false);
    });
    // Only the grey frame: a one-point line along the box's edges, nothing inside.
    const QRect box = pixelRect(text->bounds(), 100, 1);
    const QRect ink = inkBounds(creating);
    EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(ink));
    EXPECT_GE(ink.width(), box.width());
    EXPECT_GE(ink.height(), box.height());
    EXPECT_EQ(alphaAt(creating, box.center().x(), box.center().y()), 0);
    const QRgb edge = creating.pixel(box.center().x(), ink.top());
    EXPECT_EQ(qRed(edge), qGreen(edge));
    EXPECT_EQ(qGreen(edge), qBlue(edge)); // grey
    EXPECT_EQ(inksOf(creating, darkBlue).glyph, 0);
}

TEST_F(TextDrawingTest, BlankOrHugeTextDrawsNothing)
{
    auto empty = makeText({20, 80}, "", darkBlue, true);
    EXPECT_TRUE(inkBounds(drawText(*empty, {60, 60})).isNull());

    // A box from a damaged file far larger than any canvas: no unbounded image, no drawing.
    auto huge = makeText({0, 60}, "Text", darkBlue, true);
    huge->resizeByMovingHandle(1, {1e7, 0}, {});
    EXPECT_TRUE(inkBounds(drawText(*huge, {60, 60})).isNull());
}

TEST_F(TextDrawingTest, MeasuredBoxHoldsWhatIsDrawn)
{
    const struct {
        const char16_t* contents;
        double fontSize;
        bool bold, italic;
        double wrapWidth; // 0: no wrapping
    } cases[] = {
        {u"Text", 28, true, false, 0},
        {u"Wrapped words in a narrow box", 20, false, false, 120},
        {u"Italic gj\nsecond line", 43, false, true, 0},
        {u"Bold Italic wrapping text", 28, true, true, 150},
        {u"mmmmmmmmmmmmmmmmmmmmmmmmmm", 20, false, false, 90}, // a word wider than the box
        {u"\U0001F600 smile", 28, false, false, 0},
        {u"trailing newline\n", 20, false, false, 0},
    };
    for (const double scale : {1.0, 2.0}) {
        for (const auto& c : cases) {
            const QString s = QString::fromUtf16(c.contents);
            SCOPED_TRACE(s.toStdString() + " at scale " + std::to_string(scale));
            auto text = makeText({10, 290}, s, darkBlue, false, c.fontSize);
            text->setIsBold(c.bold);
            text->setIsItalic(c.italic);
            if (c.wrapWidth > 0)
                text->setTextContainerWidth(c.wrapWidth);
            text->setSizeToMatchContents();
            const Rect b = text->bounds();

            // Laid out for drawing in the box, the text breaks into the same lines at the same
            // height as when it was measured.
            const auto drawn = TextLayout::shared().measure(
                s, text->format(), std::max(b.width(), text->minimumWrapWidth()));
            EXPECT_EQ(drawn.numberOfLines, text->numberOfLines());
            EXPECT_LE(drawn.height, b.height());
            EXPECT_GT(drawn.height, b.height() - 1);
            if (c.wrapWidth > 0) {
                EXPECT_GT(text->numberOfLines(), 1);
            }

            // And every drawn pixel lies inside the box.
            const QImage image = drawText(*text, QSize(int(400 * scale), int(300 * scale)), scale);
            const QRect ink = inkBounds(image);
            ASSERT_FALSE(ink.isNull());
            EXPECT_TRUE(pixelRect(b, 300, scale).contains(ink))
                << "box " << pixelRect(b, 300, scale).x() << "," << pixelRect(b, 300, scale).y()
                << " " << pixelRect(b, 300, scale).width() << "x"
                << pixelRect(b, 300, scale).height() << " ink " << ink.x() << "," << ink.y() << " "
                << ink.width() << "x" << ink.height();
        }
    }
}

TEST_F(TextDrawingTest, PictureOfThreeTextMarks)
{
    // Light text with its outline, dark text without, and an emoji, on a mid-grey picture,
    // written next to the test binary for a person to look at.
    const double scale = 2;
    const QSize pixels(int(420 * scale), int(200 * scale));
    auto light = makeText({20, 180}, "Light with outline", Graphic::defaultColor(), true, 28);
    auto dark = makeText({20, 110}, "Dark, no outline,\nover two lines", Color::rgb(0.1, 0.15, 0.5),
                         false, 28);
    auto emoji = makeText({330, 150}, QString::fromUtf16(u"\U0001F600"), darkBlue, false, 48);
    const QImage image = render(RenderSetup{pixels, scale}, [&](GraphicsContext& gc) {
        gc.fillRect(Rect(0, 0, 420, 200), Color::rgb(0.5, 0.5, 0.5));
        for (const auto& t : {light, dark, emoji})
            t->drawContentsInView(gc, {}, false, false);
    });
    const QString path = QDir(SCRIVLET_TEST_OUTPUT_DIR).filePath("text-marks.png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();

    // The emoji is drawn in colour: its box holds many pixels that are neither grey nor blue.
    const QRect box = pixelRect(emoji->bounds(), 200, scale);
    int coloured = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) > 100 && qBlue(p) < 90)
                ++coloured;
        }
    EXPECT_GT(coloured, 200);
    EXPECT_EQ(emoji->numberOfLines(), 1);
    EXPECT_EQ(dark->numberOfLines(), 2);
}

TEST_F(TextDrawingTest, AnOutlinedTextWithCharactersNoFontHasStillDraws)
{
    // Characters of scripts no installed font covers come in runs without a usable font; the
    // outline leaves them out and still outlines the rest (a damaged document carried one).
    for (const QString& contents :
         {QString::fromUtf16(u"Tw\u0A6F\nlines \u2713"), QString::fromUtf16(u"A\U0001E900B"),
          QString::fromUtf16(u"x\uFFFFy\U0010FFFD")}) {
        SCOPED_TRACE(contents.toStdString());
        auto text = makeText({20, 150}, contents, darkBlue, true, 30);
        const QImage image = drawText(*text, QSize(300, 200), 1);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(inked, 100);
    }
}

TEST_F(TextDrawingTest, AnOutlinedEmojiDrawsInColourAndKeepsItsSize)
{
    // The outline is made of the glyphs' outlines, which a colour emoji does not have; making it
    // must neither hide the emoji nor change how its font measures afterwards.
    const QString smile = QString::fromUtf16(u"Hi \U0001F600");
    auto text = makeText({20, 150}, smile, darkBlue, true, 48);
    ASSERT_TRUE(text->isBold());
    const double measured = text->bounds().width();
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        const QImage image = drawText(*text, QSize(int(300 * scale), int(200 * scale)), scale);
        int yellow = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 180 && qGreen(p) > 100 && qBlue(p) < 90)
                    ++yellow;
            }
        EXPECT_GT(yellow, scale * scale * 1000);
        text->setSizeToMatchContents();
        EXPECT_EQ(text->bounds().width(), measured);
    }
}

TEST_F(TextDrawingTest, AnEmojiIsInColourWhateverFaceTheTextHas)
{
    // A text face may carry a line drawing of an emoji of its own (DejaVu Sans does, and it is
    // what an unknown font name comes to); the emoji still shows as the picker shows it, in
    // colours of its own, not in the text's colour with an outline around it.
    const Color textColor = Graphic::defaultColor();
    const int textHue = textColor.toQt().hsvHue();
    for (const char* face : {"DejaVu Sans", "Helvetica Neue", "No Such Face"}) {
        SCOPED_TRACE(face);
        auto text = makeText({20, 150}, QString::fromUtf16(u"\U0001F600"), textColor, true, 48);
        text->setFontName(QString::fromLatin1(face));
        text->setSizeToMatchContents();
        const QImage image = drawText(*text, QSize(400, 400), 2);
        // Opaque, saturated pixels of a hue far from the text's: the face's brown and red.
        int otherHue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = QColor::fromRgba(image.pixel(x, y));
                const int apart = std::abs(p.hsvHue() - textHue);
                if (p.alpha() == 255 && p.hsvSaturation() > 100 && p.value() > 60 &&
                    std::min(apart, 360 - apart) > 25)
                    ++otherHue;
            }
        EXPECT_GT(otherHue, 40);
    }
}
