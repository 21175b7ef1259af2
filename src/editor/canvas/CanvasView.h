// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/canvas/CanvasRenderer.h"
#include "editor/canvas/CanvasScene.h"
#include "editor/canvas/DeviceGrid.h"
#include "platform/framework/ui/View.h"

#include <QCursor>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace scrivlet {

class CanvasCrop;
class CanvasInteraction;

// The painting view of the canvas: the picture (or the movie's frame) with the marks, the
// selection, the rubber band and the crop over it, in the canvas's y-up points. It owns nothing
// it paints: its controller hands it the document's marks, the selection, the text being edited
// and the crop, and the gesture object (CanvasInteraction) the mark being created and the band.
//
// Mouse and key events go on to the gesture object, the keys first to a crop in progress.
//
// The first-responder flag turns on one turn of the event loop after the view gains the keyboard
// focus, so the very press that gave it the focus still finds it off (the Pen and Text tools
// then do not create, see CanvasInteraction). While a crop is in progress the view keeps the
// focus but the flag stays off; losing the focus turns it off at once and shows the arrow.
class CanvasView : public QWidget, public View {
    Q_OBJECT
public:
    explicit CanvasView(QWidget* parent = nullptr);
    ~CanvasView() override;

    // ---- View
    // (0, 0, width, height): the canvas always covers its container, whose origin it shares.
    Rect frame() const override;
    Rect centerScanRect(const Rect& r) const override;

    // ---- What it paints (borrowed; the controller keeps them alive while set)
    void setGraphics(const GraphicList* graphics);
    void setSelectionIndexes(const IndexSet& indexes);
    const IndexSet& selectionIndexes() const { return m_selectionIndexes; }
    void setText(const Graphic* text);
    void setCrop(CanvasCrop* crop);
    CanvasCrop* crop() const { return m_crop; }
    void setImage(Image* image);
    // The movie's present frame, shown at `rect` (canvas points) over the picture.
    void setVideoFrame(const QImage& frame, const Rect& rect);
    void setInteraction(CanvasInteraction* interaction) { m_interaction = interaction; }

    // ---- Repainting
    // Marks a rectangle of canvas points for repainting, grown by a pixel for antialiased edges.
    void setNeedsDisplayInRect(const Rect& rect);
    void setNeedsDisplay();
    // A mark draws differently in `rect` (its old or its new bounds): drops what was kept of
    // it and repaints there.
    void graphicDidChange(const Graphic& graphic, const Rect& rect);
    // The picture changed.
    void backdropDidChange();

    // Paints the canvas's part `logicalRect` (y-down widget points) through `painter`, whose
    // user space is the widget's.
    void paintCanvas(QPainter& painter, const QRectF& logicalRect);
    CanvasScene scene() const;
    DeviceGrid grid() const;
    CanvasRenderer& renderer() { return m_renderer; }
    // Whether pieces of the canvas out of view are still to be made after the last paint.
    bool hasPendingPrefetch() const;

    // ---- Cursor: one over the whole canvas; the arrow while a modal dialog of the window is up.
    void setCanvasCursor(const QCursor& cursor);
    const QCursor& canvasCursor() const { return m_cursor; }

    // ---- First responder
    bool isFirstResponder() const { return m_isFirstResponder; }
    void setIsFirstResponder(bool on);
    // Turns the flag off and forgets a pending turn-on, without touching the focus.
    void resetFirstResponder();
    // Takes the keyboard focus; the flag turns on a turn later (at once never, and not at all
    // while a crop runs), also when the view had the focus already.
    void makeFirstResponder();

    // The pointer's last location over the canvas, pixel-aligned y-up points.
    Point pixelAlignedMouseLocation() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    Point locationOf(const QMouseEvent* event);
    void scheduleFirstResponder();
    void applyCursor();
    // Makes what the canvas does not show yet, a batch per turn of the event loop.
    void schedulePrefetch();

    const GraphicList* m_graphics = nullptr;
    IndexSet m_selectionIndexes;
    const Graphic* m_text = nullptr;
    CanvasCrop* m_crop = nullptr;
    Image* m_image = nullptr;
    QImage m_videoFrame;
    Rect m_videoRect;
    CanvasInteraction* m_interaction = nullptr;
    CanvasRenderer m_renderer;
    QCursor m_cursor;
    bool m_isFirstResponder = false;
    // Tells a scheduled turn-on whether the focus it was for is still the present one.
    std::uint64_t m_focusGeneration = 0;
    std::optional<Point> m_mouseLocation;
    bool m_prefetchScheduled = false;
};

} // namespace scrivlet
