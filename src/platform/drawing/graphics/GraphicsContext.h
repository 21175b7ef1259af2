// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"
#include "platform/base/geometry/AffineTransform.h"
#include "platform/base/geometry/Rect.h"
#include "platform/drawing/graphics/FillRule.h"
#include "platform/drawing/graphics/KeptRaster.h"
#include "platform/drawing/graphics/LineStyle.h"
#include "platform/drawing/graphics/Shadow.h"

#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

class QImage;
class QPainter;

namespace scrivlet {

// The surface marks draw themselves into, on the canvas and in exported images alike. User space
// is in points with the origin at the bottom-left and y growing upward; the context turns that
// into Qt's y-down device once, in its constructor, so no drawing routine ever flips by hand.
//
// Qt has no shadows, so the context adds them: while a shadow is set, every fill, stroke and
// image is first rendered into a small offscreen layer in device pixels, its alpha blurred,
// tinted and composited through the current clip, and then drawn itself on top.
//
// The painter's own save stack holds transform, clip and antialiasing; the context keeps the
// rest (shadow and line style) on a parallel stack so save() and restore() cover both. The
// painter is handed back in the state it came in when the context goes away. A new context
// draws one-point lines with butt caps and miter joins (limit 10), antialiased, with no shadow.
class GraphicsContext {
public:
    // Draw through `painter` onto a device whose drawable area is `pointHeight` points tall,
    // `pixelScale` device pixels per point (a widget's devicePixelRatioF, or an export scale).
    GraphicsContext(QPainter& painter, double pointHeight, double pixelScale);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    QPainter& painter() { return m_painter; }

    // Graphics state stack: transform, clip, shadow, line style, antialiasing. A restore()
    // without a matching save() does nothing.
    void save();
    void restore();

    void translate(double dx, double dy);
    void scale(double sx, double sy);
    void rotate(double degrees);
    void concat(const AffineTransform& t);
    // How many device pixels one unit of user space spans horizontally: the pixel scale times
    // any scale the user space has been given (2 on a 2x display, 4 after scale(2, 2) there).
    double scaleFactor() const;

    void setShadow(const Shadow& shadow);
    void clearShadow();
    std::optional<Shadow> shadow() const { return m_state.shadow; }
    // The next fill, stroke or image is drawn, over its blurred shadow if one is set, from `keep`
    // when that was made for the same drawing bounds, device transform (whole-pixel moves aside)
    // and shadow, and otherwise is drawn into it whole (on the device grid, the whole shadow
    // whatever the clip) and shown from there. The caller clears `keep` whenever what it draws
    // changes, its colour included. Holds for one drawing; null drops it. Only source-over
    // drawing is kept.
    void keepNextDrawingIn(KeptRaster* keep);
    // Draws what `keep` holds when it was made for a drawing of `userBounds` in the current
    // state (as keepNextDrawingIn matches it); false, drawing nothing, when it was not.
    bool drawKept(const KeptRaster& keep, const Rect& userBounds);

    // What a probe learns of the drawings made while it is set.
    struct KeptProbe {
        int drawings = 0;
        // Every drawing would be copied whole from pixels kept for it.
        bool allKept = true;
    };
    // While a probe is set, drawing draws nothing: each fill, stroke or image only tells the
    // probe whether it would come from the pixels kept for it, so a caller can learn that a mark
    // would do no more than copy kept pixels before choosing how to draw it. Null ends probing.
    void setProbe(KeptProbe* probe) { m_probe = probe; }

    // 0 draws a hairline, one device pixel wide at any scale.
    void setLineWidth(double width);
    double lineWidth() const { return m_state.lineWidth; }
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // The miter limit as PostScript defines it: the longest miter allowed, over the line width.
    void setMiterLimit(double limit);
    void setAntialiasing(bool on);

    void fillPath(const QPainterPath& path, const Color& color, FillRule rule = FillRule::NonZero);
    void strokePath(const QPainterPath& path, const Color& color);
    // Strokes `path` at the current line width with round caps and round joins, never with a
    // shadow. `keep`, when given, holds the stroke's pixels for the next call with the same
    // path bounds, width, colour and device transform (whole-pixel moves aside); the caller
    // clears it when the path changes.
    void strokeRoundPath(const QPainterPath& path, const Color& color, KeptRaster* keep = nullptr);
    void fillRect(const Rect& r, const Color& color);
    void fillEllipse(const Rect& r, const Color& color);
    void strokeEllipse(const Rect& r, const Color& color);
    // Draws the image into dest the right way up on screen, whatever the y-up user space.
    void drawImage(const QImage& image, const Rect& dest, double opacity = 1.0);

    // Both intersect with the current clip.
    void clipToPath(const QPainterPath& path, FillRule rule = FillRule::NonZero);
    void clipToRect(const Rect& r);

    // Strokes only the half of the line inside the path: the line is drawn at twice the width
    // and clipped to the path and, when r has a positive width and height, to r. The line
    // width is left as it was.
    void strokeInside(const QPainterPath& path, const Color& color, const Rect& r);

    // The rectangle with every edge moved to the nearest device pixel boundary, in user space.
    Rect alignToPixels(const Rect& r) const;
    // The device pixels a drawing within `r` (user space) can touch, antialiased edges included,
    // cut to the device; empty when it touches none.
    QRect deviceRectFor(const Rect& r) const;

private:
    struct State {
        std::optional<Shadow> shadow;
        double lineWidth = 1;
        LineCap lineCap = LineCap::Butt;
        LineJoin lineJoin = LineJoin::Miter;
        double miterLimit = 10;
        KeptRaster* kept = nullptr;
    };
    using DrawFn = std::function<void(QPainter&)>;

    QPen pen(const Color& color) const;
    // Outset that a stroke with the current line style adds around its path, in user units.
    double strokeOutset() const;
    // Runs draw on the painter, first casting the current shadow of it when one is set.
    // userBounds holds everything draw may touch, in user space.
    void drawShadowed(const QRectF& userBounds, const DrawFn& draw);
    // Casts the shadow of draw; true when it drew the drawing itself too (from, or into, keep).
    bool drawShadowLayer(const QRectF& userBounds, const DrawFn& draw, const Shadow& shadow,
                         KeptRaster* keep);
    // Tells the probe of a drawing of userBounds that `keep` would draw, or that none would.
    void probe(const KeptRaster* keep, const QRectF& userBounds);
    // The round stroke of strokeRoundPath in the state it set, drawn through a layer.
    void drawRoundStrokeLayer(const QPainterPath& path, const Color& color, KeptRaster* keep);
    // Draws an unshadowed drawing from, or into, keep; false when it is too large to keep.
    bool drawKeptPlain(const QRectF& userBounds, const DrawFn& draw, KeptRaster& keep);
    bool isShadowed() const;
    // The key of a drawing of userBounds in the current state.
    KeptRaster::Key keptKeyFor(const QRectF& userBounds, QPoint* at) const;
    // The shadow's offset in whole device pixels, y down.
    static QPoint shadowShift(const Shadow& shadow);
    QTransform deviceQTransform() const;
    QRect deviceRect() const;
    // The key of pixels drawn under the current device transform, and the whole device pixels
    // of its translation.
    KeptRaster::Key keyFor(const QRectF& userBounds, QPoint* at) const;
    // Draws pieces made at the whole-pixel translation `madeAt` for the current one, `at`.
    void drawPieces(const std::vector<KeptRaster::Piece>& pieces, QPoint madeAt, QPoint at);

    QPainter& m_painter;
    // The scale Qt applies itself between the painter's logical coordinates and device pixels.
    double m_deviceRatio = 1;
    State m_state;
    std::vector<State> m_stack;
    KeptProbe* m_probe = nullptr;
};

} // namespace scrivlet
