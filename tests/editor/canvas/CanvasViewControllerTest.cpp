// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorConstants.h"
#include "editor/text/TextEditingView.h"
#include "model/ModelConstants.h"
#include "model/export/ExportRenderer.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/formats/archive/LegacyColorCodec.h"

#include "CanvasFixture.h"
#include "support/SettingsGuard.h"

#include <QPaintEvent>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

// Records the area of every paint the canvas gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
    ~PaintRecorder() override { m_widget.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
    QRegion painted;

private:
    QWidget& m_widget;
};

// What setNeedsDisplayInRect asks to repaint for a rectangle: whole points, one more all round.
QRect updateRectFor(const CanvasView& canvas, const Rect& r)
{
    return ViewGeometry::toQt(r, canvas.height()).toAlignedRect().adjusted(-1, -1, 1, 1);
}

using CanvasViewControllerTest = CanvasFixture;

TEST_F(CanvasViewControllerTest, BuildsTheViewTreeAroundThePicture)
{
    ScrollView* scroll = canvasController().scrollView();
    QWidget* container = canvasController().containerDocumentView();
    EXPECT_EQ(scroll->parentWidget(), content.view());
    EXPECT_EQ(container->parentWidget(), scroll->viewport());
    EXPECT_EQ(canvas().parentWidget(), container);
    EXPECT_EQ(container->size(), QSize(400, 300));
    EXPECT_EQ(canvas().geometry(), container->rect());
    EXPECT_EQ(window.canvasView(), &canvas());
    EXPECT_EQ(canvasController().bounds(), Rect(0, 0, 400, 300));
    EXPECT_EQ(content.desiredContentSize(), Size(400, 300));
}

TEST_F(CanvasViewControllerTest, AMarkThatMovesRepaintsItsOldAndNewPlaceOnly)
{
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50)),
          Marks::withCorners(ShapeRectangle::descriptor(), Rect(250, 150, 60, 50))});
    const Graphic& moved = *marks()[0];
    const Rect before = moved.drawingBounds();
    PaintRecorder recorder(canvas());

    marks()[0]->translateWithDelta({30, 20}, {});
    settle();

    const Rect after = moved.drawingBounds();
    const QRegion expected =
        QRegion(updateRectFor(canvas(), before)) + QRegion(updateRectFor(canvas(), after));
    EXPECT_EQ(recorder.painted, expected);
    EXPECT_FALSE(recorder.painted.intersects(updateRectFor(canvas(), marks()[1]->drawingBounds())));
    // And what it painted is right: the same as the whole scene drawn afresh.
    EXPECT_LE(largestDifference(shown(), drawnLive()), 2);
}

TEST_F(CanvasViewControllerTest, ChangesOfEveryKindShowWithoutStalePixels)
{
    // Every kind of change that the caches must follow: a recoloured mark (contents), a moved
    // highlight (the veil everywhere), a moved pixelated area (the backdrop), one removed, one
    // added.
    seed({Marks::withCorners(Pixelate::descriptor(), Rect(20, 20, 80, 60)),
          Marks::withCorners(OverlayRectangle::descriptor(), Rect(150, 100, 100, 80)),
          Marks::arrow(ArrowNormal::descriptor(), {30, 250}, {200, 200}),
          Marks::withCorners(ShapeCircle::descriptor(), Rect(280, 40, 90, 70))});
    ASSERT_LE(largestDifference(shown(), drawnLive()), 2);

    marks()[2]->setColor(Color::rgb(0, 0.5, 1));
    marks()[1]->translateWithDelta({-60, 40}, {});
    marks()[0]->translateWithDelta({200, 150}, {});
    settle();
    EXPECT_LE(largestDifference(shown(), drawnLive()), 2);

    document.removeGraphicsAtIndexes({3});
    document.insertGraphics({Marks::pen({{10, 10}, {60, 90}, {120, 30}})}, {2});
    settle();
    EXPECT_LE(largestDifference(shown(), drawnLive()), 2);
}

TEST_F(CanvasViewControllerTest, EveryRemovalEmptiesTheSelectionAndEndsEditingOfARemovedText)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({100, 100}));
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50)), text});
    canvasController().startEditingText(*text);
    ASSERT_EQ(canvasController().editingText(), text.get());
    ASSERT_EQ(window.selectionIndexes(), IndexSet{1});
    ASSERT_NE(canvasController().textView(), nullptr);

    document.removeGraphicsAtIndexes({1});
    EXPECT_EQ(canvasController().editingText(), nullptr);
    EXPECT_EQ(canvasController().textView(), nullptr);
    EXPECT_TRUE(window.selectionIndexes().isEmpty());

    // Any removal, also one of a mark that was not selected.
    window.setSelectionIndexes({0});
    document.insertGraphics({Marks::pen({{1, 1}, {50, 50}})}, {1});
    document.removeGraphicsAtIndexes({1});
    EXPECT_TRUE(window.selectionIndexes().isEmpty());
}

TEST_F(CanvasViewControllerTest, AnEmptiedTextLeavesWhenItsEditingEnds)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({100, 100}));
    seed({text});
    canvasController().startEditingText(*text);
    canvasController().textView()->setPlainText(QStringLiteral(" \n "));
    canvasController().stopEditingText();
    EXPECT_TRUE(marks().empty());
}

TEST_F(CanvasViewControllerTest, TheFieldsFocusGoesToTheControllerNotTheCanvas)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({100, 100}));
    seed({text});
    canvasController().startEditingText(*text);
    settle();
    ASSERT_TRUE(canvasController().textView()->hasFocus());
    canvasController().stopEditingText();
    settle();
    // Qt would have given the focus to the canvas; then the next press would find the flag on and
    // a Pen or Text press would create at once.
    EXPECT_TRUE(canvasController().scrollView()->hasFocus());
    EXPECT_FALSE(canvas().hasFocus());
    EXPECT_FALSE(canvasController().isFirstResponder());
}

TEST_F(CanvasViewControllerTest, TheFirstResponderFlagTurnsOnOneTurnAfterTheFocus)
{
    canvasController().scrollView()->setFocus();
    settle();
    ASSERT_FALSE(canvas().isFirstResponder());
    canvas().setFocus();
    ASSERT_TRUE(canvas().hasFocus());
    EXPECT_FALSE(canvas().isFirstResponder()) << "not in the same turn";
    settle();
    EXPECT_TRUE(canvas().isFirstResponder());

    canvasController().scrollView()->setFocus();
    EXPECT_FALSE(canvas().isFirstResponder()) << "off at once";
    EXPECT_EQ(canvas().canvasCursor().shape(), Qt::ArrowCursor);
}

// A crop that is only a rectangle, standing in for the crop tool behind its factory.
class RectangleCrop : public CanvasCrop {
public:
    explicit RectangleCrop(Rect r) : m_rect(r) {}
    int handleUnderPoint(Point p) const override { return m_rect.contains(p) ? -1 : 2; }
    void mouseDownOnHandle(int, Point) override {}
    int resizeByMovingHandle(int handle, Point, Point) override { return handle; }
    void translateWithDelta(Point, Point) override {}
    std::optional<QCursor> cursorForHandle(int) const override { return std::nullopt; }
    bool didGetCreated() const override { return true; }
    Rect frame() const override { return m_rect; }
    void drawContentsInView(GraphicsContext&, const View*) const override {}
    bool keyDown(int, Qt::KeyboardModifiers) override { return false; }
    void scaleTo(double factor) override
    {
        m_rect = Rect(m_rect.x() * factor, m_rect.y() * factor, m_rect.width() * factor,
                      m_rect.height() * factor);
    }

private:
    Rect m_rect;
};

class CanvasCropTest : public CanvasFixture {
public:
    ~CanvasCropTest() override { CanvasViewController::setCropFactory({}); }

protected:
    CanvasCropTest()
    {
        CanvasViewController::setCropFactory([this](Point p, CropCanvas) {
            return std::make_unique<RectangleCrop>(Rect(p.x, p.y, cropSize.width, cropSize.height));
        });
    }
    Size cropSize{200, 150};
};

TEST_F(CanvasCropTest, WhileCroppingTheCanvasKeepsTheFocusButNotTheFlag)
{
    ASSERT_NE(canvasController().beginCrop({100, 100}), nullptr);
    settle();
    EXPECT_TRUE(canvas().hasFocus());
    EXPECT_FALSE(canvas().isFirstResponder());
    canvasController().stopCrop();
    EXPECT_EQ(canvasController().crop(), nullptr);
    settle();
    EXPECT_TRUE(canvas().isFirstResponder());
}

TEST_F(CanvasCropTest, CroppingKeepsWhatTouchesTheRectangleMovesItAndIsOneStep)
{
    // The crop: (250, 180) to (350, 260), farther from the origin than it is large.
    cropSize = {100, 80};
    seed({
        // Inside: kept and moved by minus the crop's origin.
        Marks::withCorners(ShapeRectangle::descriptor(), Rect(260, 190, 30, 30)),
        // Far outside: removed.
        Marks::withCorners(ShapeRectangle::descriptor(), Rect(10, 10, 30, 30)),
        // A highlight inside: kept, although the canvas shrinks to the crop's size at the origin,
        // where a highlight's bounds (the canvas) no longer reach the crop.
        Marks::withCorners(OverlayRectangle::descriptor(), Rect(300, 200, 40, 40)),
        // Sticking out on the right: kept, not clipped.
        Marks::arrow(ArrowLine::descriptor(), {320, 220}, {390, 220}),
    });
    const std::shared_ptr<Graphic> inside = marks()[0];
    const std::shared_ptr<Graphic> highlight = marks()[2];
    const std::shared_ptr<Graphic> line = marks()[3];
    const HandleArray before = inside->handles();

    ASSERT_NE(canvasController().beginCrop({250, 180}), nullptr);
    canvasController().doCrop();
    settle();

    EXPECT_EQ(canvasController().crop(), nullptr);
    EXPECT_EQ(marks(), (GraphicList{inside, highlight, line}));
    EXPECT_EQ(inside->handles()[0], before[0] - Point(250, 180));
    EXPECT_EQ(line->handles()[1], Point(140, 40));
    EXPECT_EQ(canvasController().containerDocumentView()->size(), QSize(100, 80));
    EXPECT_EQ(document.image()->image().pointSize(), Size(100, 80));
    EXPECT_EQ(undo().undoActionName(), undoNames::crop);

    undo().undo();
    settle();
    EXPECT_EQ(marks().size(), 4u);
    EXPECT_EQ(inside->handles()[0], before[0]);
    EXPECT_EQ(canvasController().containerDocumentView()->size(), QSize(400, 300));
    EXPECT_FALSE(undo().canUndo()) << "the whole crop was one step";
}

class CanvasNotificationTest : public CanvasFixture {
protected:
    void postEmoji(const void* from, const Value& emoji)
    {
        Value::Map info;
        if (!emoji.isNil())
            info[notifications::createEmojiTextKey] = emoji;
        NotificationCenter::defaultCenter().post(notifications::createEmojiText, from, info);
        settle();
    }
    WindowController otherWindow;
};

TEST_F(CanvasNotificationTest, AnEmojiIsOneTextAtTheCentreAddedInOneStep)
{
    const test::SettingsGuard guard{keys::fontSize};
    UserDefaults::standard().setValue(keys::fontSize, 28.0);
    postEmoji(&window, QStringLiteral("🙂"));

    ASSERT_EQ(marks().size(), 1u);
    const auto* text = dynamic_cast<const Text*>(marks()[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->contents(), QStringLiteral("🙂"));
    EXPECT_EQ(text->fontSize(), 48);
    EXPECT_EQ(window.selectionIndexes(), IndexSet{0});
    EXPECT_EQ(canvasController().editingText(), nullptr);
    EXPECT_EQ(UserDefaults::standard().floatValue(keys::fontSize), 28.0f);
    // Centred across on the canvas, the line's middle at the click height.
    EXPECT_NEAR(text->bounds().midY(), 150, text->bounds().height());

    EXPECT_EQ(undo().undoActionName(), undoNames::addEmoji);
    undo().undo();
    settle();
    EXPECT_TRUE(marks().empty());
    EXPECT_FALSE(undo().canUndo());
    undo().redo();
    EXPECT_EQ(marks().size(), 1u);
}

TEST_F(CanvasNotificationTest, AnEmojiShowsInColourOnTheCanvasAndInTheExport)
{
    // A dark blue text with its outline (the setting's default), so neither the text's colour
    // nor its white outline nor the white picture counts as the emoji's yellow. Its glyph is a
    // colour bitmap, which the outline must leave alone. An emoji's size becomes the next text's.
    const test::SettingsGuard guard{keys::color, keys::hasOutline, keys::isBold, keys::fontSize};
    UserDefaults::standard().setValue(keys::color, LegacyColorCodec::encode(Color::rgb(0, 0, 0.5)));
    UserDefaults::standard().setValue(keys::hasOutline, true);
    UserDefaults::standard().setValue(keys::isBold, true);
    postEmoji(&window, QStringLiteral("😀"));
    ASSERT_EQ(marks().size(), 1u);
    const auto* text = dynamic_cast<const Text*>(marks()[0].get());
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->hasOutline());
    // The box fits the glyph: as wide as a square emoji at 48 points, not a sliver.
    EXPECT_GT(text->bounds().width(), 48);
    window.setSelectionIndexes({});
    settle();

    const auto yellowIn = [](const QImage& image, const QRect& box) {
        int count = 0;
        for (int y = std::max(box.top(), 0); y <= std::min(box.bottom(), image.height() - 1); ++y)
            for (int x = std::max(box.left(), 0); x <= std::min(box.right(), image.width() - 1);
                 ++x) {
                const QRgb p = image.pixel(x, y);
                if (qRed(p) > 180 && qGreen(p) > 100 && qBlue(p) < 90)
                    ++count;
            }
        return count;
    };
    // The face fills most of a 48-point square: well over a thousand pixels at one per point.
    const QRect onCanvas = ViewGeometry::toQt(text->bounds(), canvas().height()).toAlignedRect();
    EXPECT_GT(yellowIn(shown(), onCanvas), 1000);
    EXPECT_GT(yellowIn(drawnLive(), onCanvas), 1000);

    // Exported at the picture's size, and at twice it (a density of 144 with auto-scaling off):
    // four times the pixels.
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "at 144 dpi" : "at 72 dpi");
        document.image()->setPPI(twice ? 144 : 72);
        const auto exported = ExportRenderer::render(*document.image(), marks(), true, twice);
        ASSERT_TRUE(exported);
        const QImage& pixels = exported->pixels();
        EXPECT_EQ(pixels.width(), (twice ? 2 : 1) * 400);
        EXPECT_GT(yellowIn(pixels, pixels.rect()), (twice ? 4 : 1) * 1000);
    }
}

TEST_F(CanvasNotificationTest, AnEmojiWithoutAStringOrFromAnotherWindowIsIgnored)
{
    postEmoji(&otherWindow, QStringLiteral("🙂"));
    postEmoji(&window, Value());
    postEmoji(&window, QStringLiteral(""));
    postEmoji(&window, 42);
    EXPECT_TRUE(marks().empty());
    EXPECT_FALSE(undo().canUndo());
}

TEST_F(CanvasNotificationTest, ToolAndSelectionChangesOfAnotherWindowAreIgnored)
{
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50))});

    otherWindow.setCurrentTool(Tool::Pen);
    EXPECT_FALSE(canvasController().interaction().overrideCreationBlock());
    window.setCurrentTool(Tool::Pen);
    EXPECT_TRUE(canvasController().interaction().overrideCreationBlock());

    otherWindow.setSelectionIndexes({0});
    EXPECT_TRUE(canvas().selectionIndexes().isEmpty());
    window.setSelectionIndexes({0});
    EXPECT_EQ(canvas().selectionIndexes(), IndexSet{0});
}

TEST_F(CanvasViewControllerTest, TheSnapshotShowsNoSelectionAndKeepsTheSelection)
{
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50))});
    const QImage unselected = shown();
    window.setSelectionIndexes({0});
    settle();
    ASSERT_NE(shown(), unselected) << "the handles show";

    const ViewGeometry::Snapshot shot = canvasController().snapshot();
    EXPECT_EQ(window.selectionIndexes(), IndexSet{0});
    EXPECT_EQ(shot.pointSize, Size(400, 300));
    EXPECT_EQ(shot.pixmap.toImage().convertToFormat(QImage::Format_ARGB32), unselected);
}

TEST_F(CanvasViewControllerTest, TheSnapshotDropsSelectedIndexesThatNoLongerExist)
{
    auto text = std::static_pointer_cast<Text>(Text::descriptor().create({300, 200}));
    seed({Marks::withCorners(ShapeRectangle::descriptor(), Rect(40, 40, 60, 50)), text});
    canvasController().startEditingText(*text);
    canvasController().textView()->setPlainText(QString());
    window.setSelectionIndexes({0, 1});

    canvasController().snapshot();
    // The emptied text left when the snapshot ended its editing.
    EXPECT_EQ(marks().size(), 1u);
    EXPECT_EQ(window.selectionIndexes(), IndexSet{0});
}

} // namespace
} // namespace scrivlet::test
