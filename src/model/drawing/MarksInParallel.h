// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/drawing/DrawingOrder.h"
#include "model/drawing/MarkRasterizer.h"
#include "platform/drawing/graphics/KeptRaster.h"

#include <QRect>

#include <vector>

namespace scrivlet {

// The marks above the veil drawn each into a raster of its own, a batch of them at a time on
// every core, and copied onto the device in their turn: what an export draws when nothing is
// kept, in a fraction of the time it takes to draw them one after the other. The rasters lie on
// the device's pixel grid, so each mark's pixels are those it would draw there, and they are
// copied source-over in list order. A raster is drawn on memory kept per thread, and only its
// inked parts are kept until their turn.
//
// The rasters of one batch take at most `batchBytes` together; a mark whose raster alone would
// take more than `maxRasterBytes` is drawn onto the device directly, in its turn, and so are a
// text, whose lines may run out of its box, and a mark that would only copy pixels it keeps
// (an export made again at the same scale). Each raster goes as soon as it is copied.
//
// Marks are drawn on other threads, each by one thread at a time, after everything they make
// lazily was made (DrawingOrder::prepareForThreads). The device must be an image drawn on with
// source-over and no clip, at the device ratio 1, like an export's bitmap.
class MarksInParallel final : public DrawingOrder::Hooks {
public:
    static constexpr qsizetype defaultBatchBytes = qsizetype(256) << 20;
    static constexpr qsizetype defaultMaxRasterBytes = qsizetype(64) << 20;

    // Sets up a context on a raster's painter as the device's was set up: `setUp` is given a
    // context made on a painter already moved to the raster's place, for the same point height
    // and scale, and applies the same user-space changes.
    using SetUp = MarkRasterizer::SetUp;

    MarksInParallel(const GraphicList& graphics, double pointHeight, double pixelScale, SetUp setUp,
                    qsizetype batchBytes = defaultBatchBytes,
                    qsizetype maxRasterBytes = defaultMaxRasterBytes);

    void drawMark(GraphicsContext& gc, const Graphic& graphic, size_t index, DrawingPass pass,
                  const DrawingTarget& target) override;

private:
    struct Slot {
        enum State {
            Pending, // not looked at yet
            Made,    // its raster is made (maybe empty: the mark inks nothing on the device)
            Direct,  // drawn onto the device directly, in its turn
        };
        State state = Pending;
        QRect device; // where the raster goes
        // The inked parts of the raster, made and not yet copied.
        std::vector<KeptRaster::Piece> pieces;
    };

    // Whether drawing `graphic` now would only copy pixels it keeps: drawn in probe mode.
    static bool drawsOnlyKeptPixels(GraphicsContext& gc, const Graphic& graphic,
                                    const DrawingTarget& target);
    void makeBatch(GraphicsContext& gc, size_t first, const DrawingTarget& target);
    // The inked parts of the mark's raster over `device`; false when there was no memory for it.
    bool drawRaster(const Graphic& graphic, const QRect& device, const DrawingTarget& target,
                    std::vector<KeptRaster::Piece>& pieces) const;

    const GraphicList& m_graphics;
    double m_pointHeight;
    double m_pixelScale;
    SetUp m_setUp;
    qsizetype m_batchBytes;
    qsizetype m_maxRasterBytes;
    std::vector<Slot> m_slots;
};

} // namespace scrivlet
