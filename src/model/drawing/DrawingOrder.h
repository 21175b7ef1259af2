// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/drawing/DrawingPass.h"
#include "model/marks/DrawingTarget.h"
#include "model/marks/Graphic.h"

#include <cstddef>

namespace scrivlet {

class GraphicsContext;
class Image;

// The one order in which a canvas is drawn, shared by the editor's canvas and every export, so
// a saved picture shows what the editor shows: the picture, then the marks in three passes
// (DrawingPass). The veil therefore dims the mosaic like the picture, and every arrow, shape or
// text lies above it, undimmed.
//
// A drawer takes part through Hooks: the canvas filters the marks by the area it repaints,
// copies marks from its own rasters and adds the selection; an export takes the defaults and
// draws everything live. The canvas runs the passes in two steps (the first two make its cached
// backdrop), an export in one.
class DrawingOrder {
public:
    // How a drawer takes part in the passes. The defaults draw every mark live, in a saved
    // state, neither being created nor edited: what an export draws.
    class Hooks {
    public:
        virtual ~Hooks() = default;
        // Whether `graphic` is drawn in this paint at all (an area filter). It also picks the
        // highlights that cut the veil: those wanted, or any one when none is, since a veil with
        // a highlight anywhere still dims the area.
        virtual bool isWanted(const Graphic& graphic) const;
        // Draws the contents of a wanted mark, `index` in the list, in `pass`, leaving the
        // context as it found it.
        virtual void drawMark(GraphicsContext& gc, const Graphic& graphic, size_t index,
                              DrawingPass pass, const DrawingTarget& target);
        // Called for every mark in list order during the last pass, right after its contents
        // were drawn there (or would have been, for a mark of an earlier pass or one not
        // wanted): what belongs above a mark and below the next one, like a selection.
        virtual void didDrawMark(GraphicsContext& gc, const Graphic& graphic, size_t index);
    };

    // The pass a mark's contents belong to: Pixelated or Marks.
    static DrawingPass passOf(const Graphic& graphic);
    static bool isPixelated(const Graphic& graphic);
    static bool isHighlight(const Graphic& graphic);
    // Whether any of `graphics` is a highlight (either kind).
    static bool hasHighlight(const GraphicList& graphics);
    // Where a mark's contents can ink, in y-up points: its drawing bounds, except for a
    // highlight, whose drawing bounds are the whole canvas (for the veil) while its own outline
    // and inner shadow stay within the outline.
    static Rect paintedBounds(const Graphic& graphic);
    // Answers paintedBounds after making everything a mark works out lazily on its first
    // drawing, so that afterwards marks may be drawn on several threads at once, each mark on
    // one.
    static Rect prepareForThreads(const Graphic& graphic);

    // The whole picture at the origin at its size in points, in a saved state, source-over at
    // full opacity, filtered bilinearly when it is scaled.
    static void drawImage(GraphicsContext& gc, const Image& image);

    // The pixelated areas and the veil over the canvas of target.canvasSize.
    static void drawUnderVeil(GraphicsContext& gc, const GraphicList& graphics,
                              const DrawingTarget& target, Hooks& hooks);
    // Every other mark, above the veil.
    static void drawAboveVeil(GraphicsContext& gc, const GraphicList& graphics,
                              const DrawingTarget& target, Hooks& hooks);
    // All three passes with the default hooks, in a saved state: the marks as an export draws
    // them, with no handle or selection showing.
    static void draw(GraphicsContext& gc, const GraphicList& graphics, const DrawingTarget& target);
};

} // namespace scrivlet
