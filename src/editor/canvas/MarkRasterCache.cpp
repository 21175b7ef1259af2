// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/MarkRasterCache.h"

#include "platform/graphics/GraphicsContext.h"

#include <QPainter>

#include <algorithm>

namespace scrivlet {

namespace {

// One raster may take this share of the budget at most; bigger marks are drawn live, so one
// huge mark never pushes every other raster out.
constexpr qsizetype largestShare = 8;

qsizetype bytesOf(const QSize& size)
{
    return qsizetype(size.width()) * size.height() * 4;
}

} // namespace

MarkRasterCache::MarkRasterCache(qsizetype budgetBytes)
    : m_budget(std::max<qsizetype>(budgetBytes, 0))
{
}

MarkRasterCache::~MarkRasterCache() = default;

void MarkRasterCache::setGrid(const DeviceGrid& grid)
{
    if (grid == m_grid)
        return;
    clear();
    m_grid = grid;
}

const MarkRasterCache::Raster* MarkRasterCache::raster(const std::shared_ptr<Graphic>& graphic,
                                                       const Rect& paintedBounds,
                                                       const DrawingTarget& target)
{
    if (!graphic)
        return nullptr;
    if (auto it = m_entries.find(graphic.get()); it != m_entries.end()) {
        // The same address may come back as another mark once the first is gone.
        if (it->second.graphic.lock() == graphic) {
            it->second.lastUse = ++m_clock;
            return &it->second.raster;
        }
        invalidate(graphic.get());
    }

    const QRect device = m_grid.deviceRectFor(paintedBounds);
    const qsizetype size = bytesOf(device.size());
    if (device.isEmpty() || size > m_budget / largestShare)
        return nullptr;
    makeRoomFor(size);

    QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return nullptr;
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // The raster's pixel grid is the canvas's: its top row is device row device.top().
        GraphicsContext gc(painter, m_grid.height - device.top() / m_grid.scale, m_grid.scale);
        gc.translate(-device.left() / m_grid.scale, 0);
        gc.save();
        graphic->drawContentsInView(gc, target, false, false);
        gc.restore();
    }
    Entry& entry = m_entries[graphic.get()];
    entry.graphic = graphic;
    entry.raster = Raster{std::move(image), device.topLeft()};
    entry.lastUse = ++m_clock;
    m_bytes += size;
    return &entry.raster;
}

void MarkRasterCache::invalidate(const Graphic* graphic)
{
    auto it = m_entries.find(graphic);
    if (it == m_entries.end())
        return;
    m_bytes -= bytesOf(it->second.raster.image.size());
    m_entries.erase(it);
}

void MarkRasterCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

bool MarkRasterCache::contains(const Graphic* graphic) const
{
    return m_entries.contains(graphic);
}

void MarkRasterCache::makeRoomFor(qsizetype bytes)
{
    while (!m_entries.empty() && m_bytes + bytes > m_budget) {
        auto oldest =
            std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
        invalidate(oldest->first);
    }
}

} // namespace scrivlet
