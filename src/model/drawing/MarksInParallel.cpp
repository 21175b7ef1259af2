// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/drawing/MarksInParallel.h"

#include "model/drawing/MarkRasterizer.h"
#include "model/marks/Text.h"
#include "platform/base/concurrency/ParallelJobs.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/drawing/graphics/ScratchLayer.h"

#include <QPainter>

#include <algorithm>

namespace scrivlet {

namespace {

// The layer each thread draws its marks in; a mark's own shadows and strokes draw in layers of
// their own.
thread_local ScratchLayer scratch;

qsizetype bytesOf(const QRect& r)
{
    return qsizetype(r.width()) * r.height() * 4;
}

} // namespace

MarksInParallel::MarksInParallel(const GraphicList& graphics, double pointHeight, double pixelScale,
                                 SetUp setUp, qsizetype batchBytes, qsizetype maxRasterBytes)
    : m_graphics(graphics), m_pointHeight(pointHeight), m_pixelScale(pixelScale),
      m_setUp(std::move(setUp)), m_batchBytes(batchBytes), m_maxRasterBytes(maxRasterBytes),
      m_slots(graphics.size())
{
}

void MarksInParallel::drawMark(GraphicsContext& gc, const Graphic& graphic, size_t index,
                               DrawingPass pass, const DrawingTarget& target)
{
    if (pass != DrawingPass::Marks || index >= m_slots.size() ||
        m_graphics[index].get() != &graphic) {
        Hooks::drawMark(gc, graphic, index, pass, target);
        return;
    }
    if (m_slots[index].state == Slot::Pending)
        makeBatch(gc, index, target);
    Slot& slot = m_slots[index];
    if (slot.state != Slot::Made) {
        Hooks::drawMark(gc, graphic, index, pass, target);
        return;
    }
    if (!slot.pieces.empty()) {
        QPainter& painter = gc.painter();
        painter.save();
        painter.setWorldTransform(QTransform());
        for (const KeptRaster::Piece& piece : slot.pieces)
            painter.drawImage(piece.origin, piece.image);
        painter.restore();
    }
    slot.pieces = {};
}

bool MarksInParallel::drawsOnlyKeptPixels(GraphicsContext& gc, const Graphic& graphic,
                                          const DrawingTarget& target)
{
    GraphicsContext::KeptProbe probe;
    gc.setProbe(&probe);
    gc.save();
    graphic.drawContentsInView(gc, target, false, false);
    gc.restore();
    gc.setProbe(nullptr);
    return probe.drawings > 0 && probe.allKept;
}

void MarksInParallel::makeBatch(GraphicsContext& gc, size_t first, const DrawingTarget& target)
{
    // The marks from `first` on that are not settled yet, as far as their rasters fit the batch.
    std::vector<size_t> batch;
    qsizetype bytes = 0;
    for (size_t i = first; i < m_graphics.size(); ++i) {
        const Graphic& g = *m_graphics[i];
        Slot& slot = m_slots[i];
        if (DrawingOrder::passOf(g) != DrawingPass::Marks || !isWanted(g) ||
            slot.state != Slot::Pending)
            continue;
        // Drawn directly in their turn: a text, whose lines can run out of its box (laid out with
        // other fonts than it was made with), which a raster of the box would cut; a mark that
        // would only copy the pixels it keeps, which costs less than any raster; and a mark too
        // large for a raster.
        if (dynamic_cast<const Text*>(&g) ||
            (g.keepsPixels() && drawsOnlyKeptPixels(gc, g, target))) {
            slot.state = Slot::Direct;
            continue;
        }
        slot.device = gc.deviceRectFor(DrawingOrder::prepareForThreads(g));
        const qsizetype size = bytesOf(slot.device);
        if (size > m_maxRasterBytes) {
            slot.state = Slot::Direct;
            continue;
        }
        if (bytes + size > m_batchBytes && !batch.empty())
            break;
        bytes += size;
        batch.push_back(i);
    }
    // The dearest first, so the batch ends evenly across the threads.
    std::stable_sort(batch.begin(), batch.end(), [&](size_t a, size_t b) {
        return bytesOf(m_slots[a].device) > bytesOf(m_slots[b].device);
    });
    std::vector<ParallelJobs::Job> jobs;
    jobs.reserve(batch.size());
    for (const size_t i : batch) {
        jobs.push_back([this, i, &target] {
            Slot& slot = m_slots[i];
            const bool drawn = slot.device.isEmpty() ||
                               drawRaster(*m_graphics[i], slot.device, target, slot.pieces);
            // Without memory for its raster the mark is drawn directly.
            slot.state = drawn ? Slot::Made : Slot::Direct;
        });
    }
    ParallelJobs::run(jobs);
}

bool MarksInParallel::drawRaster(const Graphic& graphic, const QRect& device,
                                 const DrawingTarget& target,
                                 std::vector<KeptRaster::Piece>& pieces) const
{
    QImage raster = scratch.lend(device.size());
    if (raster.isNull())
        return false;
    MarkRasterizer::draw(raster, device.topLeft(), m_pointHeight, m_pixelScale, graphic, target,
                         m_setUp);
    const std::vector<QRect> parts = inkedParts(raster);
    pieces.reserve(parts.size());
    for (const QRect& part : parts)
        pieces.push_back({raster.copy(part), device.topLeft() + part.topLeft()});
    scratch.takeBack(raster, parts);
    return true;
}

} // namespace scrivlet
