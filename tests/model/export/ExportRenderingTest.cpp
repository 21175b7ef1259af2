// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/ExportRenderer.h"

#include "ExportTestSupport.h"
#include "model/drawing/DrawingOrder.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/formats/image/DensityReader.h"
#include "support/RenderTestSupport.h"
#include "support/SettingsGuard.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <ostream>

using namespace scrivlet;
using namespace scrivlet::test;

namespace {

const QRgb opaqueRed = qRgb(255, 0, 0);

class ExportRenderingTest : public ::testing::Test {
protected:
    ExportRenderingTest()
    {
        Export::registerDefaults();
        UserDefaults::standard().remove(keys::disableAutoScaling);
    }

    test::SettingsGuard m_settings{keys::disableAutoScaling};

    // The bitmap of `doc` as its export renders it with the picture.
    static QImage bitmap(Document& doc)
    {
        const auto picture =
            ExportRenderer::render(*doc.image(), doc.graphics(), true,
                                   UserDefaults::standard().boolValue(keys::disableAutoScaling));
        EXPECT_TRUE(picture);
        return picture ? picture->pixels() : QImage();
    }

    ManualPool pool;
};

// ---- The bitmap-size rule

struct SizeCase {
    const char* name;
    QSize pixels;
    Size points;
    bool shadow;
    bool disableAutoScaling;
    // Overrides the density the picture gives (0: keep it).
    double ppi;
    QSize bitmap;
    // Where the picture starts, from every edge.
    int margin;
    // Whether the picture's edges fall on pixel edges (a scale that does not multiply the
    // width to a whole number leaves a partly covered column).
    bool wholePixels = true;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportSizeTest : public ExportRenderingTest,
                       public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ExportSizeTest, BitmapFollowsScaleAndShadowAndKeepsThePointSize)
{
    const SizeCase& c = GetParam();
    AutoScalingSetting setting(c.disableAutoScaling);
    auto doc = pictureDocument(pool, solidPicture(c.pixels, c.points, opaqueRed), c.shadow);
    if (c.ppi > 0)
        doc->image()->setPPI(c.ppi);

    const auto layout = ExportRenderer::layout(*doc->image(), c.disableAutoScaling);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->pixels, c.bitmap);
    EXPECT_EQ(layout->margin, double(c.margin));

    const QImage image = bitmap(*doc);
    ASSERT_EQ(image.size(), c.bitmap);
    const int w = image.width();
    const int h = image.height();
    const int m = c.margin;
    // The picture's corners lie exactly `margin` pixels in; outside them is only the shadow.
    EXPECT_EQ(image.pixel(w / 2, h / 2), opaqueRed);
    const QPoint corners[] = {QPoint(m, m), QPoint(w - 1 - m, m), QPoint(m, h - 1 - m),
                              QPoint(w - 1 - m, h - 1 - m)};
    for (const QPoint corner : corners) {
        if (c.wholePixels) {
            EXPECT_EQ(image.pixel(corner), opaqueRed) << corner.x() << "," << corner.y();
        }
    }
    if (m > 0) {
        for (const QPoint outside : {QPoint(m - 1, h / 2), QPoint(w - m, h / 2),
                                     QPoint(w / 2, m - 1), QPoint(w / 2, h - m)}) {
            const QRgb p = image.pixel(outside);
            EXPECT_GT(qAlpha(p), 0) << "the shadow reaches " << outside.x() << "," << outside.y();
            EXPECT_LT(qAlpha(p), 255);
            EXPECT_EQ(qRed(p), 0) << "the shadow is black";
        }
    }

    // The file states the point size, margin left out: 72 dpi times pixels over points.
    Error error;
    const auto png = doc->dataOfType(Export::pngType, &error);
    ASSERT_TRUE(png);
    const auto density = DensityReader::read(*png);
    ASSERT_TRUE(density);
    EXPECT_NEAR(density->x, 72.0 * c.bitmap.width() / c.points.width, 0.02);
    EXPECT_NEAR(density->y, 72.0 * c.bitmap.height() / c.points.height, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportSizeTest,
    ::testing::Values(
        SizeCase{"Plain", {100, 50}, {100, 50}, false, false, 0, {100, 50}, 0},
        SizeCase{"Shadow", {100, 50}, {100, 50}, true, false, 0, {108, 58}, 4},
        SizeCase{
            "DoubleDensityShadowFullPixels", {200, 100}, {100, 50}, true, true, 0, {216, 116}, 8},
        SizeCase{"DoubleDensityFullPixels", {200, 100}, {100, 50}, false, true, 0, {200, 100}, 0},
        // Auto-scaling (the default) exports a high-density capture at its point size.
        SizeCase{"DoubleDensityAtPointSize", {200, 100}, {100, 50}, true, false, 0, {108, 58}, 4},
        // Double precision: 93.6 / 72 × 10 is 12.999… (13 in float, one column the point size
        // does not have).
        SizeCase{"DoublePrecisionDown", {13, 13}, {10, 10}, false, true, 93.6, {12, 12}, 0, false},
        // And 79.2 / 72 × 10 is 11.000…002 (10.999999 in float, one column short).
        SizeCase{"DoublePrecisionUp", {11, 11}, {10, 10}, false, true, 79.2, {11, 11}, 0, false},
        // A 3000 × 2000 picture at 300 dpi keeps every row (single precision lost the last).
        SizeCase{"ThreeHundredDpi", {3000, 2000}, {720, 480}, false, true, 0, {3000, 2000}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportRenderingTest, BitmapsPastTheLimitOrWithoutSizeAreRefusedWithTheSaveError)
{
    AutoScalingSetting setting(true);
    const struct {
        const char* name{};
        Size points;
        double ppi{};
        bool shadow{};
        bool renders{};
    } cases[] = {
        {"at the side limit", {100, 50}, 72 * 200, false, false},     // 20,000 × 10,000 pixels
        {"at the side limit, thin", {100, 1}, 72 * 200, false, true}, // 20,000 × 200
        {"one pixel over the side", {100, 1}, 72 * 200.01, false, false},
        {"at the pixel limit", {15360, 4320}, 72, false, true},
        {"one row over the pixel limit", {15360, 4321}, 72, false, false},
        {"over by its shadow", {15353, 4312}, 72, true, false}, // 15,361 × 4,320
        {"a tiny picture claiming 19,999 × 19,999 points", {19999, 19999}, 72, false, false},
        {"absurd density", {100, 50}, 1e30, false, false},
        {"not a number", {100, 50}, std::nan(""), false, false},
        {"no density", {100, 50}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A tiny bitmap that claims the point size; the density alone makes the export large.
        auto doc = pictureDocument(pool, solidPicture({4, 2}, c.points, opaqueRed), c.shadow);
        doc->image()->setPPI(c.ppi);
        EXPECT_EQ(ExportRenderer::layout(*doc->image(), true).has_value(), c.renders);
        if (c.renders)
            continue;
        Error error;
        EXPECT_FALSE(doc->dataOfType(Export::pngType, &error));
        EXPECT_EQ(error, Document::saveFailedError());
        EXPECT_EQ(error.domain, QStringLiteral("NSCocoaErrorDomain"));
        EXPECT_EQ(error.code, 512);
        EXPECT_EQ(error.description, QStringLiteral("Could not save file."));
        EXPECT_EQ(error.failureReason, QStringLiteral("An unexpected error occured."));
    }

    // A picture that failed to load has no export, shadow or not.
    Document empty(&pool);
    empty.setImage(std::make_unique<Image>(Picture(), &pool));
    empty.image()->setHasShadow(true);
    Error error;
    EXPECT_FALSE(empty.dataOfType(Export::pngType, &error));
    EXPECT_EQ(error.code, 512);
}

// ---- The frame shadow

TEST_F(ExportRenderingTest, FrameShadowIsDarkerWithAHighlight)
{
    const Picture picture = solidPicture({40, 20}, {40, 20}, opaqueRed);
    auto plain = pictureDocument(pool, picture, true);
    auto highlighted = pictureDocument(pool, picture, true);
    addMarks(*highlighted, {rectangleMark<OverlayCircle>({14, 4, 12, 12})});
    // A shape is not a highlight.
    addMarks(*plain, {rectangleMark<ShapeRectangle>({14, 4, 12, 12})});
    EXPECT_DOUBLE_EQ(ExportRenderer::frameShadowAlpha(plain->graphics()), 0.7);
    EXPECT_DOUBLE_EQ(ExportRenderer::frameShadowAlpha(highlighted->graphics()), 0.9);

    const QImage light = bitmap(*plain);
    const QImage dark = bitmap(*highlighted);
    ASSERT_EQ(light.size(), QSize(48, 28));
    ASSERT_EQ(dark.size(), light.size());
    // Along every edge and at every distance into the margin, the same blur at 0.9 instead of
    // 0.7 (the veil stays on the picture; the margin is the shadow alone).
    int compared = 0;
    for (int d = 0; d < 2; ++d) {
        for (const QPoint p :
             {QPoint(3 - d, 14), QPoint(44 + d, 14), QPoint(24, 3 - d), QPoint(24, 24 + d)}) {
            const int a = qAlpha(light.pixel(p));
            const int b = qAlpha(dark.pixel(p));
            ASSERT_GT(a, 10) << p.x() << "," << p.y();
            EXPECT_NEAR(double(b) / a, 0.9 / 0.7, 0.03) << p.x() << "," << p.y();
            ++compared;
        }
    }
    EXPECT_EQ(compared, 8);
}

TEST_F(ExportRenderingTest, MarksCastNoFrameShadow)
{
    // A clear picture casts no shadow of its own. A line running off it into the margin is
    // drawn there, its band ending on a pixel edge, and the row above the band stays clear: the
    // frame shadow would darken it.
    auto doc = pictureDocument(pool, solidPicture({40, 20}, {40, 20}, qRgba(0, 0, 0, 0)), true);
    addMarks(*doc, {redLine({20, 10}, {60, 10})});
    const QImage image = bitmap(*doc);
    ASSERT_EQ(image.size(), QSize(48, 28));
    for (const int x : {30, 46}) {
        EXPECT_EQ(image.pixel(x, 10), opaqueRed) << x;
        EXPECT_EQ(image.pixel(x, 17), opaqueRed) << x;
        EXPECT_EQ(qAlpha(image.pixel(x, 9)), 0) << x;
        EXPECT_EQ(qAlpha(image.pixel(x, 18)), 0) << x;
    }
}

// ---- The drawing passes

TEST_F(ExportRenderingTest, MosaicIsDimmedByTheVeilAndTheLineLiesAboveIt)
{
    const QSize size(40, 20);
    auto doc = pictureDocument(pool, checkerPicture(size));
    // Listed in an order the passes must not follow: line, highlight, mosaic.
    const auto line = redLine({2, 3}, {38, 3});
    const auto highlight = rectangleMark<OverlayRectangle>({24, 6, 12, 12});
    const auto mosaic = rectangleMark<Pixelate>({0, 0, 20, 20});
    addMarks(*doc, {line, highlight, mosaic});
    const QImage image = bitmap(*doc);
    ASSERT_EQ(image.size(), size);

    const QImage mosaicPixels = doc->image()->pixelatedImage().pixels();
    const auto veiled = [](QRgb under) {
        QImage one = render(QSize(1, 1), [&](GraphicsContext& gc) {
            gc.fillRect({0, 0, 1, 1}, Color::device255(qRed(under), qGreen(under), qBlue(under)));
            gc.fillRect({0, 0, 1, 1}, Color::white(0, 0.33));
        });
        return one.pixel(0, 0);
    };
    // Rows 0-10 from the top: above the line (y up 3 ± 4 points is rows 13-19).
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const QRgb under = mosaicPixels.pixel(x, y);
            ASSERT_NE(under, qRgb(0, 0, 0)) << "the mosaic greys the checkerboard";
            ASSERT_NE(under, qRgb(255, 255, 255));
            EXPECT_EQ(image.pixel(x, y), veiled(under)) << x << "," << y;
        }
    }
    // Inside the highlight the picture shows undimmed (rows 3-13 hold y = 7-17 up).
    const QImage picture = doc->image()->image().pixels();
    for (int y = 4; y < 12; ++y)
        for (int x = 27; x < 33; ++x)
            EXPECT_EQ(image.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    // The line is drawn last: full red over the veiled mosaic and the veiled picture alike.
    for (const int x : {4, 10, 22, 37})
        EXPECT_EQ(image.pixel(x, 16), opaqueRed) << x;
}

TEST_F(ExportRenderingTest, TheOverlayIsTheMarksAloneOnAClearBackground)
{
    auto doc = pictureDocument(pool, solidPicture({40, 20}, {40, 20}, qRgb(0, 0, 255)), true);
    addMarks(*doc, {redLine({2, 3}, {38, 3})});
    const auto overlay = ExportRenderer::render(*doc->image(), doc->graphics(), false, false);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->pointSize(), Size(40, 20));
    const QImage image = overlay->pixels();
    ASSERT_EQ(image.size(), QSize(48, 28));
    // No picture and so no frame shadow; the line where it lies.
    EXPECT_EQ(image.pixel(10, 10), qRgba(0, 0, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgba(0, 0, 0, 0));
    EXPECT_EQ(image.pixel(20, 20), opaqueRed);
}

// ---- Encoding

TEST_F(ExportRenderingTest, TheTypeChoosesTheEncoder)
{
    auto doc = pictureDocument(pool, solidPicture({10, 10}, {10, 10}, opaqueRed));
    EXPECT_EQ(Document::imageFileTypeFromUTIString(Export::pngType), ImageFileType::Png);
    EXPECT_EQ(Document::imageFileTypeFromUTIString(Export::jpegType), ImageFileType::Jpeg);
    EXPECT_EQ(Document::imageFileTypeFromUTIString(Export::gifType), ImageFileType::Png);
    EXPECT_EQ(Document::imageFileTypeFromUTIString(QStringLiteral("public.tiff")),
              ImageFileType::Png);

    Error error;
    EXPECT_TRUE(doc->dataOfType(Export::pngType, &error)->startsWith("\x89PNG"));
    EXPECT_TRUE(doc->dataOfType(Export::jpegType, &error)->startsWith("\xff\xd8\xff"));
    EXPECT_TRUE(doc->dataOfType(QStringLiteral("public.tiff"), &error)->startsWith("\x89PNG"));
    // The document's own type is still its saved form.
    EXPECT_TRUE(doc->dataOfType(Document::typeName, &error)->startsWith("bplist00"));
}

TEST_F(ExportRenderingTest, AJpegLaysTheShadowMarginOverWhite)
{
    auto doc = pictureDocument(pool, solidPicture({40, 20}, {40, 20}, qRgb(0, 0, 255)), true);
    Error error;
    const auto png = doc->dataOfType(Export::pngType, &error);
    const auto jpeg = doc->dataOfType(Export::jpegType, &error);
    ASSERT_TRUE(png && jpeg);
    const QImage clear = QImage::fromData(*png).convertToFormat(QImage::Format_ARGB32);
    const QImage flat = QImage::fromData(*jpeg).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(flat.size(), QSize(48, 28));
    // A black shadow of alpha a over white is grey 255 - a; never the black a dropped alpha
    // would leave. JPEG blurs colours a little, hence the tolerance.
    for (const QPoint p : {QPoint(0, 0), QPoint(2, 14), QPoint(24, 1), QPoint(47, 27)}) {
        const int grey = 255 - qAlpha(clear.pixel(p));
        EXPECT_NEAR(qRed(flat.pixel(p)), grey, 12) << p.x() << "," << p.y();
        EXPECT_GT(qGreen(flat.pixel(p)), 120) << p.x() << "," << p.y();
    }
    EXPECT_GT(qBlue(flat.pixel(24, 14)), 230);
    EXPECT_LT(qRed(flat.pixel(24, 14)), 25);
}

// ---- The class-level drawing passes

TEST_F(ExportRenderingTest, DrawImageFillsThePointSizeAtTheOrigin)
{
    Image image(Picture::fromPixels(checkerPicture({8, 4}).pixels(), 2), &pool);
    ASSERT_EQ(image.image().pointSize(), Size(4, 2));
    // At two pixels per point the whole picture lands 1:1 at the bottom-left of a 10 × 6 bitmap.
    const QImage out = render(RenderSetup{{10, 6}, 2},
                              [&](GraphicsContext& gc) { DrawingOrder::drawImage(gc, image); });
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x < 8 && y >= 2;
            EXPECT_EQ(out.pixel(x, y),
                      inside ? image.image().pixels().pixel(x, y - 2) : qRgba(0, 0, 0, 0))
                << x << "," << y;
        }
    }
}

} // namespace
