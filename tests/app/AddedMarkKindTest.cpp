// SPDX-License-Identifier: GPL-3.0-or-later
// A kind of mark added with one line per layer (its MarkKinds entry and its toolbar entry) shows
// everywhere the program lists the kinds: documents store and read it, the editor has a tool
// and a toolbar item for it, the drawing order puts it in its pass and the usage event counts it.

#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "app/UsageEvents.h"
#include "editor/Tool.h"
#include "editor/share/UsageSummary.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/toolbar/ToolbarButton.h"
#include "editor/toolbar/ToolbarEntries.h"
#include "editor/toolbar/ToolbarImages.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/drawing/DrawingOrder.h"
#include "model/export/Export.h"
#include "model/marks/MarkArchive.h"
#include "model/marks/MarkKinds.h"
#include "model/marks/Pen.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "support/ManualPool.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace scrivlet;

namespace {

// A stamp: a filled square between handles 0 and 1, drawn under the veil like a pixelated area.
class Stamp final : public Graphic {
public:
    // Tool number the stamp registers under; the tool lookups, the toolbar tag and the duplicate
    // check below all map back to this value.
    static constexpr int kTool = 42;

    // The descriptor is a function-local static, so every call returns the same object; the tests
    // compare its address with what the archive and the tool lookup return, and MarkKinds and
    // ToolbarEntries are added and removed by it.
    static const GraphicClass& descriptor()
    {
        // The name is what the archive lists and PassRecorder records, usageName is the key
        // counted in the usage summary and the event, and the Pixelated pass puts the stamp under
        // the veil.
        static const GraphicClass cls{
            .name = QStringLiteral("TestStamp"),
            .numberOfHandles = 2,
            .hiddenHandles = {},
            .creationSizingHandle = 1,
            .creationCursor = Qt::PointingHandCursor,
            .keyPathsForValuesAffectingDrawingContents = {"color"},
            .keyPathsForValuesAffectingDrawingBounds = {"handles"},
            .create = [](Point p) { return Graphic::create<Stamp>(p); },
            .toolNumber = kTool,
            .usageName = QStringLiteral("Stamps"),
            .drawingPass = DrawingPass::Pixelated,
        };
        return cls;
    }

    std::optional<QCursor> cursorForHandle(int) const override { return std::nullopt; }
    int zIndex() const override { return 3; }
    // Only the dragged handle moves, by delta, and the same index is returned; the index goes
    // straight into HandleArray, so it must be 0 or 1.
    int resizeByMovingHandle(int handle, Point delta, Point, Qt::KeyboardModifiers) override
    {
        HandleArray h = handles();
        h[size_t(handle)] += delta;
        setHandles(h);
        return handle;
    }
    // Both handles move by the same delta, so the square keeps its size while it moves.
    void translateWithDelta(Point delta, Point) override
    {
        HandleArray h = handles();
        h[0] += delta;
        h[1] += delta;
        setHandles(h);
    }
    QStringList keyPathsForSettableValues() const override { return {"color"}; }
    QStringList keysForValuesToObserveForUndo() const override { return {"color", "handles"}; }
    // Bounds are the square between the handles, widened by whatever margin boundsWithMargin adds.
    Rect drawingBounds() const override { return boundsWithMargin(body()); }
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool, bool) const override
    {
        QPainterPath p;
        p.addRect(body().toQt());
        gc.fillPath(p, color());
    }
    void drawSelectionInView(GraphicsContext&, const View*) const override {}
    bool isContentsUnderPoint(Point p) const override { return body().contains(p); }
    bool isContentsInRect(const Rect& r) const override { return body().intersects(r); }
    bool didGetCreated() const override { return true; }

private:
    // The constructor is private and Graphic is a friend, so a stamp is made only through
    // Graphic::create, which the descriptor's create lambda calls.
    Stamp() : Graphic(descriptor()) {}
    friend class Graphic;
    Rect body() const { return Rect::fromPoints(handles()[0], handles()[1]); }
};

// Toolbar icon: a black 12 by 12 square from (3,3) to (15,15) in points, leaving the edges of the
// image clear.
void drawStamp(QPainter& p)
{
    p.fillRect(QRectF(3, 3, 12, 12), Qt::black);
}

// create places the new mark at a, then handle 1 is moved to b so the square spans from a to b.
std::shared_ptr<Graphic> stampAt(Point a, Point b)
{
    auto mark = Stamp::descriptor().create(a);
    HandleArray h = mark->handles();
    h[1] = b;
    mark->setHandles(h);
    return mark;
}

// Records which mark each pass drew.
class PassRecorder final : public DrawingOrder::Hooks {
public:
    void drawMark(GraphicsContext&, const Graphic& graphic, size_t, DrawingPass pass,
                  const DrawingTarget&) override
    {
        drawn.emplace_back(graphic.graphicClass().name, pass);
    }
    std::vector<std::pair<QString, DrawingPass>> drawn;
};

class AddedMarkKindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both registrations must succeed; add refuses a kind that is already present, as
        // TheEditorHasAToolForIt shows, so a registration left over from an earlier test would
        // fail here.
        ASSERT_TRUE(MarkKinds::add<Stamp>());
        ASSERT_TRUE(ToolbarEntries::add({&Stamp::descriptor(), "stampTool", "Stamp", "Stamp (M)",
                                         "Toolbar Stamp", &drawStamp}));
    }
    void TearDown() override
    {
        // The toolbar entry is removed before the kind it points at; DocumentsStoreAndReadIt has
        // already removed the kind itself, so this call must also cope with a kind that is gone.
        ToolbarEntries::remove(Stamp::descriptor());
        MarkKinds::remove(Stamp::descriptor());
    }

    // Builds a 20 by 20 white picture set up as an area snapshot and inserts the marks at indices
    // 0 to n-1, so doc->graphics() keeps the order of the list.
    std::unique_ptr<Document> pictureWith(const GraphicList& marks)
    {
        auto doc = std::make_unique<Document>(&m_pool);
        QImage pixels(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        doc->setImage(std::make_unique<Image>(Picture(pixels, {20, 20}), &m_pool));
        doc->commonSetupForURL(QStringLiteral("/captures/Shot.png"), InputType::AreaSnapshot);
        IndexSet at;
        for (size_t i = 0; i < marks.size(); ++i)
            at.add(i);
        doc->insertGraphics(marks, at);
        return doc;
    }

    test::ManualPool m_pool;
};

TEST_F(AddedMarkKindTest, DocumentsStoreAndReadIt)
{
    EXPECT_TRUE(MarkArchive::classNames().contains(QStringLiteral("TestStamp")));
    const auto stamp = stampAt({2, 3}, {9, 8});
    QString error;
    // The mark is wrapped in MarkArchive and archived as the root object; on failure the bytes are
    // empty and error holds the message printed below.
    const auto bytes = KeyedArchiver::archiveRoot(MarkArchive(*stamp), &error);
    ASSERT_TRUE(bytes) << error.toStdString();
    auto opened = KeyedUnarchiver::open(*bytes);
    ASSERT_TRUE(opened.archive);
    // The root is decoded with MarkArchive's class names as the allowed classes, which include
    // TestStamp only while the kind is registered.
    const auto root = opened.archive->decodeRootObject(MarkArchive::classNames());
    ASSERT_TRUE(root);
    const auto read = MarkArchive::decodeMark(*root, &error);
    ASSERT_TRUE(read) << error.toStdString();
    // Comparing addresses checks that decoding found the very descriptor registered in SetUp, not
    // just a class of the same name.
    EXPECT_EQ(&read->graphicClass(), &Stamp::descriptor());
    EXPECT_EQ(read->handles(), stamp->handles());

    // Taken out again, it is no kind of mark a file may hold.
    MarkKinds::remove(Stamp::descriptor());
    EXPECT_FALSE(MarkArchive::classNames().contains(QStringLiteral("TestStamp")));
    // The root was decoded while the kind existed, yet decodeMark now fails, so decoding a mark
    // looks the kind up again each time.
    EXPECT_FALSE(MarkArchive::decodeMark(*root, &error));
}

TEST_F(AddedMarkKindTest, TheEditorHasAToolForIt)
{
    EXPECT_EQ(toolFromNumber(Stamp::kTool), Tool(Stamp::kTool));
    EXPECT_EQ(graphicClassForTool(Tool(Stamp::kTool)), &Stamp::descriptor());
    EXPECT_EQ(creationCursorForTool(Tool(Stamp::kTool)), Qt::PointingHandCursor);
    // A second kind cannot take its name or its number.
    MarkKinds::Kind twin = MarkKinds::kindOf<Stamp>();
    EXPECT_FALSE(MarkKinds::add(twin));
}

TEST_F(AddedMarkKindTest, TheToolbarOffersItBeforeTheCrop)
{
    const QStringList tools = EditorToolbar::toolsItemIdentifiers();
    ASSERT_TRUE(tools.contains(QStringLiteral("stampTool")));
    // The stamp sits directly before the crop tool: its index plus one is the crop tool's index.
    EXPECT_EQ(tools.indexOf(QStringLiteral("stampTool")) + 1,
              tools.indexOf(QStringLiteral("cropTool")));
    EditorToolbar toolbar;
    EXPECT_EQ(toolbar.toolTag(QStringLiteral("stampTool")), Stamp::kTool);
    ToolbarButton* button = toolbar.toggleButton(QStringLiteral("stampTool"));
    ASSERT_NE(button, nullptr);
    // The tooltip is the fourth field of the entry added in SetUp.
    EXPECT_EQ(button->toolTip(), QStringLiteral("Stamp (M)"));
    EXPECT_EQ(ToolbarImages::pointSize(QStringLiteral("Toolbar Stamp")), QSize(18, 18));
    // At scale 2 the 18 by 18 point image is 36 by 36 pixels; pixel (18,18) is point (9,9), inside
    // the square from 3 to 15, so it is opaque, and pixel (2,2) is point (1,1), outside it, so it
    // stays transparent.
    const QImage picture = ToolbarImages::image(QStringLiteral("Toolbar Stamp"), 2);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.pixelColor(18, 18).alpha(), 255);
    EXPECT_EQ(picture.pixelColor(2, 2).alpha(), 0);
}

TEST_F(AddedMarkKindTest, TheDrawingOrderDrawsItInItsPass)
{
    // The stamp comes first and the pen second, so any reordering in the result comes from the
    // passes, not from the list.
    auto doc = pictureWith({stampAt({2, 2}, {6, 6}), Pen::descriptor().create({1, 1})});
    QImage canvas(QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    GraphicsContext gc(painter, 20, 1);
    PassRecorder passes;
    // Under-veil drawing runs before above-veil drawing, so the stamp (Pixelated pass) must be
    // recorded before the pen (Marks pass); if the stamp's drawingPass changed, it would show up
    // in the wrong pass or not at all.
    DrawingOrder::drawUnderVeil(gc, doc->graphics(), {nullptr, nullptr, {20, 20}}, passes);
    DrawingOrder::drawAboveVeil(gc, doc->graphics(), {nullptr, nullptr, {20, 20}}, passes);
    const std::vector<std::pair<QString, DrawingPass>> expected{
        {"TestStamp", DrawingPass::Pixelated}, {"Pen", DrawingPass::Marks}};
    EXPECT_EQ(passes.drawn, expected);
}

TEST_F(AddedMarkKindTest, TheUsageEventCountsIt)
{
    auto doc = pictureWith(
        {stampAt({2, 2}, {6, 6}), stampAt({3, 3}, {7, 7}), Pen::descriptor().create({1, 1})});
    // Only the two stamps count under "Stamps"; the pen is counted under its own name.
    EXPECT_EQ(doc->usageSummary().count(QStringLiteral("Stamps")), 2);

    auto events = std::make_shared<RecordingEventClient>();
    events->start(QString());
    // The recording client is installed before UsageEvents starts listening, so the event posted
    // below lands in it.
    MixpanelEventt::setClient(events);
    {
        const UsageEvents usage;
        // Posting the saved-output notification with the usage summary is what makes UsageEvents
        // send one "Output" event.
        NotificationCenter::defaultCenter().post(
            Export::outputSavedNotification, doc.get(),
            {{Export::usageKey, Value::custom(doc->usageSummary())}});
    }
    MixpanelEventt::setClient(nullptr);
    ASSERT_EQ(events->names(), QStringList{QStringLiteral("Output")});
    const QJsonObject sent = events->events()[0].properties;
    EXPECT_EQ(sent.value(QStringLiteral("Stamps")).toInt(), 2);
    EXPECT_EQ(sent.value(QStringLiteral("Pens")).toInt(), 1);
    // Annotations is the total of every mark: 2 stamps plus 1 pen make 3.
    EXPECT_EQ(sent.value(QStringLiteral("Annotations")).toInt(), 3);
    // Nineteen properties are present without the added kind, and the stamps add one more key: 19
    // + 1 = 20.
    EXPECT_EQ(sent.size(), 20) << "the nineteen and the stamps";
}

} // namespace
