// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/MarkRasterCache.h"

#include "model/drawing/MarkRasterizer.h"

#include <algorithm>

namespace scrivlet {

namespace {

// One raster may take this share of the budget at most; bigger marks are drawn live, so one
// huge mark never pushes every other raster out.
constexpr qsizetype largestShare = 8;

qsizetype bytesOf(const QSize& size)
{
    // Four bytes per pixel, as in the ARGB32 rasters; the width is widened before multiplying, so
    // a large rectangle cannot overflow int.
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
    // The same grid keeps every raster; any other scale or size leaves the kept pixels on the
    // wrong grid.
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
    if (const Raster* kept = find(graphic))
        return kept;
    const QRect device = rasterRectFor(paintedBounds);
    // An empty rectangle means the mark paints nothing on the canvas or is over the size limit;
    // null tells the caller to draw it live.
    if (device.isEmpty())
        return nullptr;
    // Room first, so the old rasters go before the new one is allocated.
    makeRoomFor(bytesOf(device.size()));
    return insert(graphic, draw(*graphic, device, m_grid, target));
}

const MarkRasterCache::Raster* MarkRasterCache::find(const std::shared_ptr<Graphic>& graphic)
{
    auto it = m_entries.find(graphic.get());
    if (it == m_entries.end())
        return nullptr;
    // The same address may come back as another mark once the first is gone.
    if (it->second.graphic.lock() != graphic) {
        invalidate(graphic.get());
        return nullptr;
    }
    // Each hit stamps the entry with the next clock value, and makeRoomFor evicts the smallest
    // stamp first.
    it->second.lastUse = ++m_clock;
    return &it->second.raster;
}

QRect MarkRasterCache::rasterRectFor(const Rect& paintedBounds) const
{
    const QRect device = m_grid.deviceRectFor(paintedBounds);
    // With the default 256 MiB budget the limit is 32 MiB, which is 8,388,608 pixels: 4096 × 2048
    // is still cached, but 4097 × 2048 is drawn live.
    if (device.isEmpty() || bytesOf(device.size()) > m_budget / largestShare)
        return {};
    return device;
}

bool MarkRasterCache::hasRoomFor(qsizetype bytes) const
{
    return m_bytes + bytes <= m_budget;
}

MarkRasterCache::Raster MarkRasterCache::draw(const Graphic& graphic, const QRect& deviceRect,
                                              const DeviceGrid& grid, const DrawingTarget& target)
{
    QImage image(deviceRect.size(), QImage::Format_ARGB32_Premultiplied);
    // If the image cannot be allocated, an empty Raster comes back and insert turns it down.
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    MarkRasterizer::draw(image, deviceRect.topLeft(), grid.height, grid.scale, graphic, target);
    return {std::move(image), deviceRect.topLeft()};
}

const MarkRasterCache::Raster* MarkRasterCache::insert(const std::shared_ptr<Graphic>& graphic,
                                                       Raster raster)
{
    if (!graphic || raster.image.isNull())
        return nullptr;
    // An older entry for the same address is dropped first, so its bytes are not counted twice.
    invalidate(graphic.get());
    const qsizetype size = bytesOf(raster.image.size());
    makeRoomFor(size);
    Entry& entry = m_entries[graphic.get()];
    entry.graphic = graphic;
    entry.raster = std::move(raster);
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
    // The loop stops once the map is empty, so a raster larger than the whole budget is still
    // inserted over budget. Each eviction scans every entry for the smallest stamp.
    while (!m_entries.empty() && m_bytes + bytes > m_budget) {
        auto oldest =
            std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                return a.second.lastUse < b.second.lastUse;
            });
        invalidate(oldest->first);
    }
}

} // namespace scrivlet
