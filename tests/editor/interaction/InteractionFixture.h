// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/interaction/CanvasHost.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/interaction/CropTarget.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace scrivlet::test {

// The rectangle a rectangle-like mark spans: handle 0 is its bottom-left corner, 2 its top-right.
inline Rect outlineOf(const Graphic& mark)
{
    const HandleArray& h = mark.handles();
    return Rect::fromPoints(h[0], h[2]);
}

// A crop rectangle just rich enough to stand in for the crop tool behind its seam: the top-right
// corner (handle 4) follows the pointer, a press outside grabs that corner, and it is kept when
// its area passes 10 square points.
class FakeCrop : public CropTarget {
public:
    explicit FakeCrop(Point p) : m_rect(p.x, p.y, 0, 0) {}

    int handleUnderPoint(Point p) const override { return m_rect.contains(p) ? -1 : 4; }
    void mouseDownOnHandle(int handle, Point location) override { lastPress = {handle, location}; }
    int resizeByMovingHandle(int handle, Point, Point location) override
    {
        m_rect = Rect::fromPoints(m_rect.origin, location);
        return handle;
    }
    void translateWithDelta(Point delta, Point) override
    {
        m_rect = m_rect.offsetBy(delta.x, delta.y);
    }
    std::optional<QCursor> cursorForHandle(int handle) const override
    {
        return QCursor(handle == -1 ? Qt::OpenHandCursor : Qt::SizeBDiagCursor);
    }
    bool didGetCreated() const override
    {
        const double w = m_rect.width() == 0 ? 1 : m_rect.width();
        const double h = m_rect.height() == 0 ? 1 : m_rect.height();
        return w * h > 10;
    }

    Rect rect() const { return m_rect; }
    std::pair<int, Point> lastPress{-2, {}};

private:
    Rect m_rect;
};

// The canvas around the gestures, as the canvas controller provides it: a real document and
// window controller, in-place editing reduced to who is edited (a blank text leaves on stop), the
// selection emptied by every removal of marks, and the keyboard focus modelled as a flag.
class FakeCanvasHost : public CanvasHost {
public:
    FakeCanvasHost(Document& document, WindowController& controller)
        : m_document(document), m_controller(controller)
    {
        m_graphicsObservation = document.observe(keys::graphics, [this](const Change& change) {
            if (change.isPrior || change.kind != ChangeKind::Removal)
                return;
            if (m_editing && !m_editing->indexInGraphics(m_document.graphics()))
                m_editing = nullptr;
            m_controller.setSelectionIndexes({});
        });
    }

    Rect bounds() const override { return {0, 0, 400, 300}; }
    double backingScale() const override { return 1; }
    bool isFirstResponder() const override { return firstResponder; }
    void setCanvasCursor(const QCursor& c) override { cursor = c; }
    void setNeedsDisplayInRect(const Rect& r) override { redisplayed.push_back(r); }
    Point pixelAlignedMouseLocation() const override { return mouse; }
    Qt::KeyboardModifiers currentModifiers() const override { return modifiers; }
    Document* document() const override { return &m_document; }
    WindowController* windowController() const override { return &m_controller; }
    UndoManager* undoManager() const override { return &m_document.undoManager(); }

    Text* editingText() const override { return m_editing; }
    void startEditingText(Text& text) override
    {
        m_editing = &text;
        m_controller.setSelectionIndexes({*text.indexInGraphics(m_document.graphics())});
        // The text field takes the keyboard.
        firstResponder = false;
    }
    void stopEditingText() override
    {
        Text* text = std::exchange(m_editing, nullptr);
        if (!text || !text->isBlank())
            return;
        if (const auto index = text->indexInGraphics(m_document.graphics()))
            m_document.removeGraphicsAtIndexes({*index});
    }

    CropTarget* crop() const override { return m_crop.get(); }
    CropTarget* beginCrop(Point p) override
    {
        if (!offersCrop)
            return nullptr;
        m_crop = std::make_unique<FakeCrop>(p);
        firstResponder = false;
        return m_crop.get();
    }
    void focusCrop() override { ++cropFocusCount; }
    void doCrop() override
    {
        ++doCropCount;
        m_crop.reset();
    }
    void stopCrop() override { m_crop.reset(); }
    void togglePlayback() override { ++playbackToggles; }

    FakeCrop* fakeCrop() const { return m_crop.get(); }

    bool firstResponder = true;
    bool offersCrop = true;
    QCursor cursor{Qt::BlankCursor};
    std::vector<Rect> redisplayed;
    Point mouse;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int cropFocusCount = 0;
    int doCropCount = 0;
    int playbackToggles = 0;

private:
    Document& m_document;
    WindowController& m_controller;
    Text* m_editing = nullptr;
    std::unique_ptr<FakeCrop> m_crop;
    Observation m_graphicsObservation;
};

// A canvas of 400 x 300 points with a real document, driven like a user: every press, drag,
// release and key is one event, and the undo manager's group of the event closes when it ends.
class InteractionTest : public ::testing::Test {
public:
    InteractionTest()
    {
        Graphic::registerDefaults(UserDefaults::standard());
        QImage pixels(400, 300, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
        controller.setDocument(&document);
        undo().setEndOfEventScheduler(
            [this](std::function<void()> close) { m_endOfEvent.push_back(std::move(close)); });
    }
    ~InteractionTest() override
    {
        undo().setEndOfEventScheduler({});
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

    UndoManager& undo() { return document.undoManager(); }
    const Document::GraphicList& marks() const { return document.graphics(); }
    IndexSet selection() const { return controller.selectionIndexes(); }
    void select(const IndexSet& indexes) { controller.setSelectionIndexes(indexes); }

    // The event loop comes round: the group of the event closes and, after a press, the canvas
    // holds the focus it got from the click (unless a text field or a crop took it).
    void endEvent()
    {
        while (!m_endOfEvent.empty()) {
            auto close = std::move(m_endOfEvent.front());
            m_endOfEvent.erase(m_endOfEvent.begin());
            close();
        }
    }
    void press(Point p, Qt::KeyboardModifiers mods = Qt::NoModifier, int clickCount = 1)
    {
        host.modifiers = mods;
        host.mouse = p;
        canvas.mouseDown(p, clickCount);
        endEvent();
        host.firstResponder = !host.editingText() && !host.crop();
    }
    void drag(Point p)
    {
        host.mouse = p;
        canvas.mouseDragged(p, host.modifiers);
        endEvent();
    }
    void release(Point p)
    {
        host.mouse = p;
        canvas.mouseUp(p);
        endEvent();
    }
    void click(Point p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(p, mods);
        release(p);
    }
    void doubleClick(Point p)
    {
        click(p);
        press(p, Qt::NoModifier, 2);
        release(p);
    }
    // Press at `from`, drag in two steps to `to`, release there.
    void gesture(Point from, Point to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        press(from, mods);
        drag({(from.x + to.x) / 2, (from.y + to.y) / 2});
        drag(to);
        release(to);
    }
    bool key(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        host.modifiers = mods;
        const bool taken = canvas.commands().keyDown(qtKey, mods);
        endEvent();
        return taken;
    }
    void useTool(Tool tool)
    {
        const Tool old = controller.currentTool();
        controller.setCurrentTool(tool);
        canvas.toolDidChange(old, tool);
    }

    // Puts marks into the document with no undo history, as an opened file has them.
    void seed(const Document::GraphicList& list)
    {
        IndexSet at;
        for (size_t i = 0; i < list.size(); ++i)
            at.add(marks().size() + i);
        document.insertGraphics(list, at);
        endEvent();
        undo().removeAllActions();
    }
    // A rectangle outline; it answers clicks on its edges only.
    static std::shared_ptr<Graphic> rectangle(const Rect& r)
    {
        return withCorners(ShapeRectangle::descriptor(), r);
    }
    static std::shared_ptr<Graphic> highlight(const Rect& r)
    {
        return withCorners(OverlayRectangle::descriptor(), r);
    }
    static std::shared_ptr<Graphic> withCorners(const GraphicClass& cls, const Rect& r)
    {
        return markWithCorners(cls, r);
    }
    std::shared_ptr<Text> text(Point p, const QString& contents)
    {
        auto mark = std::static_pointer_cast<Text>(Text::descriptor().create(p));
        mark->setContents(contents);
        mark->setSizeToMatchContents();
        return mark;
    }

    ManualPool pool;
    Document document{&pool};
    WindowController controller;
    FakeCanvasHost host{document, controller};
    CanvasInteraction canvas{host};

private:
    std::vector<std::function<void()>> m_endOfEvent;
};

} // namespace scrivlet::test
