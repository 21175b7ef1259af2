// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/CanvasSource.h"
#include "model/marks/DrawingTarget.h"
#include "model/marks/GraphicClass.h"
#include "model/marks/HandleArray.h"
#include "platform/base/core/Color.h"
#include "platform/base/core/Observable.h"
#include "platform/base/geometry/Rect.h"
#include "platform/drawing/graphics/KeptRaster.h"

#include <QCursor>
#include <QPainterPath>

#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class GraphicsContext;
class UserDefaults;
class View;
struct Shadow;

class Graphic;
using GraphicList = std::vector<std::shared_ptr<Graphic>>;

// The base of every mark on a picture: colour, size index, shadow flag, up to eight handles and a
// weak link to the canvas it lies on (given by the document that holds it). Through it the
// document, the canvas and the editor's controls handle any mark without knowing its kind: z-order,
// hit-testing, moving, resizing, scaling, drawing and the keys that redraw and undo follow.
//
// Marks live in canvas coordinates: points, origin at the bottom-left of the picture, y up.
// Every setter announces its key (Observable); "drawingContents" and "drawingBounds" are derived
// keys announced whenever one of the keys the class names for them changes. A concrete mark
// drops its cached paths in geometryDidChange(), which runs inside the announcement, so old
// bounds are computed from the old geometry.
//
// Each concrete kind has one static GraphicClass descriptor that it hands to this constructor.
class Graphic : public Observable {
public:
    ~Graphic() override;

    // Size index → stroke width in points: 2, 4 or 8. The index is truncated; indexes outside
    // 0-2 (only possible from a damaged file) use the nearest entry.
    static double strokeWidthForSize(double size);
    // A size index as outside input may give it, brought into 0-2 (NaN gives 0).
    static double clampedSize(double size);
    // The colour of new marks until the user picks another: a warm yellow.
    static Color defaultColor();
    // Registers the settings new marks read, in one call.
    static void registerDefaults(UserDefaults& defaults);

    // Class-level answers, through the kind's descriptor.
    const GraphicClass& graphicClass() const { return m_class; }
    int numberOfHandles() const { return graphicClass().numberOfHandles; }
    int creationSizingHandle() const { return graphicClass().creationSizingHandle; }
    bool isHiddenHandle(int i) const { return graphicClass().isHiddenHandle(i); }

    // The cursor over a handle (-1: over the body); nullopt for no particular cursor.
    virtual std::optional<QCursor> cursorForHandle(int handle) const = 0;
    // The z-order class: 1 pixelate, 2 highlight, 3 arrow/line/shape/pen, 4 text.
    virtual int zIndex() const = 0;

    // Scales every used handle about the canvas origin (the picture was resized).
    virtual void scaleTo(double factor);
    // Drags a handle by `delta` with the mouse now at `location` and `modifiers` held, as the
    // drag event reports them (Shift snaps an arrow); answers the handle the mouse drags
    // afterwards (a mark that turns over hands the dragged corner to another handle). Every
    // override takes the same default.
    virtual int resizeByMovingHandle(int handle, Point delta, Point location,
                                     Qt::KeyboardModifiers modifiers = {}) = 0;
    // Moves the whole mark by `delta`.
    virtual void translateWithDelta(Point delta, Point location) = 0;

    // Keys the editor's controls may set on this mark ("color", "size", ...).
    virtual QStringList keyPathsForSettableValues() const = 0;
    // Keys whose changes the document records for undo: every settable key among them, as a
    // value the controls set is a value one Undo takes back.
    virtual QStringList keysForValuesToObserveForUndo() const = 0;

    // Everything the mark paints, stroke and shadow included: the area to redisplay and the
    // first filter of hit-testing.
    virtual Rect drawingBounds() const = 0;
    // Paints the mark, leaving the context's state as it found it. The target's view is null in
    // exports; its picture is the one the marks lie on. The canvas calls it on worker threads
    // while the main thread waits, for several marks at once: a mark above the veil is drawn by
    // one thread at a time, so what it keeps for its drawing may be filled then, but a
    // pixelated area is drawn for several tiles at once and must only read. Anything shared
    // between marks needs a lock.
    virtual void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target,
                                    bool isBeingCreated, bool isBeingEdited) const = 0;
    // Paints the selection outline of a selected mark (many marks paint nothing).
    virtual void drawSelectionInView(GraphicsContext& gc, const View* view) const = 0;
    // Whether a point hits the painted body, and whether the body touches a rectangle.
    virtual bool isContentsUnderPoint(Point p) const = 0;
    virtual bool isContentsInRect(const Rect& r) const = 0;
    // Whether a just-drawn mark is big enough to keep.
    virtual bool didGetCreated() const = 0;

    // Stored properties; every setter announces its key when the value changes.
    const Color& color() const { return m_color; }
    // Virtual: a text mark maps a size index to a font size and refits on a new colour.
    virtual void setColor(const Color& c);
    double size() const { return m_size; }
    virtual void setSize(double size);
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool on);
    const HandleArray& handles() const { return m_handles; }
    void setHandles(const HandleArray& h);

    // The size of the canvas the mark lies on: the zero size until a document takes the mark in,
    // and again once that document is gone. The document sets the canvas when it inserts the
    // mark; a mark taken out keeps it, so its old place can still be redrawn.
    Size canvasSize() const;
    void setCanvas(std::weak_ptr<const CanvasSource> canvas) { m_canvas = std::move(canvas); }

    // Index of this very mark in the array, or nullopt.
    std::optional<size_t> indexInGraphics(const GraphicList& graphics) const;
    // Where this mark belongs in an array sorted by zIndex: above every mark of its own and
    // lower classes. For a mark already in the array, its index once taken out and put back.
    size_t proposedIndexInGraphics(const GraphicList& graphics) const;
    // The topmost mark hit at p and, in *handle, the handle hit (-1 for the body); nullptr and
    // *handle untouched when nothing is hit.
    static std::shared_ptr<Graphic> graphicUnderPoint(Point p, int* handle,
                                                      const GraphicList& graphics);
    // The first visible handle whose hit square holds p, or -1.
    int handleUnderPoint(Point p) const;
    // Whether p lies in the 14 x 14 hit square centred on the handle point q (half-open).
    static bool isHandleAtPoint(Point q, Point p);

    void drawHandlesInView(GraphicsContext& gc, const View* view) const;
    void drawHandle(GraphicsContext& gc, int handle, const View* view, Point q) const;

    // Key-value access for the controls and undo.
    Value value(const QString& key) const override;
    bool setValue(const QString& key, const Value& v) override;
    QStringList keysAffecting(const QString& derivedKey) const override;
    // The keys announced as a change of "drawingContents": the kind's own list and every key the
    // controls may set or undo keeps that does not move the bounds, less those the kind names as
    // drawing nothing.
    QStringList keysAffectingDrawingContents() const;

    // The blurred shadow the mark drew last, kept for the next frame or export at the same scale
    // (GraphicsContext::keepNextDrawingIn); empty after any change of what the mark draws.
    const KeptRaster& keptShadow() const { return m_keptShadow; }
    // Whether the mark keeps any pixels it drew (its shadow, its stroke): only then can drawing
    // it again come from them.
    virtual bool keepsPixels() const { return !m_keptShadow.isEmpty(); }

    // "ClassName(0x...)" for log lines.
    QString description() const;

    // A mark of kind T in its base state: no canvas, no settings read, every handle at (0, 0).
    // Reading a document starts from this and sets what the file stored, so the user's current
    // settings never leak into a mark that was saved with other values.
    template <typename T> static std::shared_ptr<T> createForDecoding()
    {
        return std::shared_ptr<T>(new T());
    }

protected:
    // Every concrete mark hands in the descriptor of its kind.
    explicit Graphic(const GraphicClass& cls) : m_class(cls) {}

    // Sets the stored properties a new mark starts with (settings, handles at p). Concrete marks
    // extend it; Graphic::create calls it right after construction.
    virtual void initAtPoint(Point p);
    // Called inside the announcement of "handles" and "size": drop cached paths here, and call
    // this base, which drops the kept shadow.
    virtual void geometryDidChange() { m_keptShadow.clear(); }
    // Sets the mark shadow on gc, kept in this mark between frames.
    void setMarkShadow(GraphicsContext& gc) const;

    // The mark shadow: black at half alpha, one device pixel per scale step down, blur twice that.
    static Shadow markShadow(double scaleFactor);
    // Bounds of a drawing path grown by the shared margin 7 + size/2 (stroke and shadow).
    Rect boundsWithMargin(const Rect& pathBounds) const;
    // The band around a drawing path that answers clicks: the path stroked max(10, strokeWidth)
    // points wide with butt caps and mitred joins, so thin marks stay easy to grab.
    static QPainterPath hitPathFor(const QPainterPath& drawingPath, double strokeWidth);

    template <typename T> static std::shared_ptr<Graphic> create(Point p)
    {
        std::shared_ptr<Graphic> g(new T());
        g->initAtPoint(p);
        return g;
    }

private:
    const GraphicClass& m_class;
    Color m_color = defaultColor();
    double m_size = 1;
    bool m_hasShadow = true;
    HandleArray m_handles;
    std::weak_ptr<const CanvasSource> m_canvas;
    mutable KeptRaster m_keptShadow;
};

} // namespace scrivlet
