// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainterPath>

namespace scrivlet::test {

// A minimal concrete mark for exercising the base: its body is the filled rectangle spanned by
// handles 0 and 1; handle 2 is used but hidden; its z-order class is chosen per instance.
class ProbeMark final : public Graphic {
public:
    // Built once on first use. Of its three handles, handle 2 is hidden, and dragging handle 1
    // sizes a new mark. Changes to the listed keys redraw the contents or recompute the bounds.
    // `create` goes through `Graphic::create`, which is why Graphic is a friend and the
    // constructor is private.
    static const GraphicClass& descriptor()
    {
        static const GraphicClass cls{
            .name = QStringLiteral("ProbeMark"),
            .numberOfHandles = 3,
            .hiddenHandles = {2},
            .creationSizingHandle = 1,
            .creationCursor = Qt::CrossCursor,
            .keyPathsForValuesAffectingDrawingContents = {"handles", "color"},
            .keyPathsForValuesAffectingDrawingBounds = {"handles", "size"},
            .create = [](Point p) { return Graphic::create<ProbeMark>(p); },
        };
        return cls;
    }

    // Sets z before moving handle 1 to `b`. The move goes through `setHandles`, so it takes the
    // same path as any other geometry change.
    static std::shared_ptr<ProbeMark> make(Point a, Point b, int z = 3)
    {
        auto g = std::static_pointer_cast<ProbeMark>(descriptor().create(a));
        g->m_z = z;
        HandleArray h = g->handles();
        h[1] = b;
        g->setHandles(h);
        return g;
    }

    // Counts how often `body()` is recomputed, so tests can tell a cache hit from a rebuild.
    int boundsComputations = 0;

    std::optional<QCursor> cursorForHandle(int) const override { return std::nullopt; }
    int zIndex() const override { return m_z; }
    // Moves only the dragged handle and returns its index unchanged, so handles never swap roles.
    int resizeByMovingHandle(int handle, Point delta, Point, Qt::KeyboardModifiers = {}) override
    {
        HandleArray h = handles();
        h[size_t(handle)] += delta;
        setHandles(h);
        return handle;
    }
    void translateWithDelta(Point delta, Point) override
    {
        HandleArray h = handles();
        // Every handle moves, the hidden handle 2 as well.
        for (int i = 0; i < numberOfHandles(); ++i)
            h[size_t(i)] += delta;
        setHandles(h);
    }
    QStringList keyPathsForSettableValues() const override { return {"color", "size"}; }
    QStringList keysForValuesToObserveForUndo() const override
    {
        return {"color", "size", "handles"};
    }
    // Goes through `body()`, so a cold cache here adds to `boundsComputations`.
    Rect drawingBounds() const override { return boundsWithMargin(body()); }
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget&, bool, bool) const override
    {
        QPainterPath p;
        p.addRect(body().toQt());
        gc.save();
        if (hasShadow())
            gc.setShadow(markShadow(gc.scaleFactor()));
        gc.fillPath(p, color());
        gc.restore();
    }
    void drawSelectionInView(GraphicsContext&, const View*) const override {}
    bool isContentsUnderPoint(Point p) const override { return body().contains(p); }
    bool isContentsInRect(const Rect& r) const override { return body().intersects(r); }
    // Counts as created only once the body is wider than one point.
    bool didGetCreated() const override { return body().width() > 1; }

    // The body is cached like a concrete mark's paths, to check it is dropped inside the
    // announcement.
    Rect body() const
    {
        // `body()` is const, so the counter is raised through a const_cast. The cache holds until
        // `geometryDidChange` drops it.
        if (!m_cachedBody) {
            ++const_cast<ProbeMark*>(this)->boundsComputations;
            m_cachedBody = Rect::fromPoints(handles()[0], handles()[1]);
        }
        return *m_cachedBody;
    }

    using Graphic::markShadow;

protected:
    // Clears the cached body, so the next `body()` rebuilds it from the new handles.
    void geometryDidChange() override { m_cachedBody.reset(); }

private:
    ProbeMark() : Graphic(descriptor()) {}
    friend class Graphic;
    int m_z = 3;
    mutable std::optional<Rect> m_cachedBody;
};

} // namespace scrivlet::test
