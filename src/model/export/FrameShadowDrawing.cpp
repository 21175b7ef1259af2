// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/FrameShadowDrawing.h"

#include "model/content/Image.h"
#include "model/drawing/DrawingOrder.h"
#include "platform/drawing/graphics/GraphicsContext.h"

#include <QPainter>
#include <QRegion>

#include <cmath>
#include <optional>
#include <vector>

namespace scrivlet {

namespace {

// Square pieces of the picture, in its pixels, that are looked at for transparency.
constexpr int kBlock = 64;

// For each block, whether all its pixels are opaque; row by row, blocks left to right. One pass
// over the rows in memory order, each row's blocks folded with AND (a loop over a whole block
// the compiler vectorises): a 5K capture takes a few milliseconds.
std::vector<bool> opaqueBlocks(const QImage& pixels, int columns, int rows)
{
    std::vector<QRgb> all(size_t(columns) * size_t(rows), 0xffffffffu);
    const int width = pixels.width();
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        QRgb* blocks = &all[size_t(y / kBlock) * size_t(columns)];
        int bx = 0;
        for (; (bx + 1) * kBlock <= width; ++bx) {
            QRgb acc = 0xffffffffu;
            const QRgb* p = row + ptrdiff_t(bx) * kBlock;
            for (int i = 0; i < kBlock; ++i)
                acc &= p[i];
            blocks[bx] &= acc;
        }
        for (int x = bx * kBlock; x < width; ++x)
            blocks[bx] &= row[x];
    }
    std::vector<bool> opaque(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        opaque[i] = qAlpha(all[i]) == 255;
    return opaque;
}

// The device pixels the picture covers fully and opaquely, or nullopt when that cannot be told
// cheaply (a format whose alpha is not in 32-bit ARGB).
std::optional<QRegion> opaqueCover(const QImage& pixels, const QTransform& sourceToDevice,
                                   const QRectF& deviceRect)
{
    // Pixels on the picture's edges that it covers only in part let the shadow through.
    const QRect inner(
        QPoint(int(std::ceil(deviceRect.left())), int(std::ceil(deviceRect.top()))),
        QPoint(int(std::floor(deviceRect.right())) - 1, int(std::floor(deviceRect.bottom())) - 1));
    QRegion cover(inner);
    if (!pixels.hasAlphaChannel() || inner.isEmpty())
        return cover;
    const QImage::Format f = pixels.format();
    if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_ARGB32)
        return std::nullopt;
    const int columns = (pixels.width() + kBlock - 1) / kBlock;
    const int rows = (pixels.height() + kBlock - 1) / kBlock;
    const std::vector<bool> opaque = opaqueBlocks(pixels, columns, rows);
    for (int by = 0; by < rows; ++by) {
        for (int bx = 0; bx < columns; ++bx) {
            if (opaque[size_t(by) * size_t(columns) + size_t(bx)])
                continue;
            // Filtering reads the source pixels next to a sample, so a block reaches one source
            // pixel further, and a device pixel more for rounding.
            const QRectF block(bx * kBlock - 1, by * kBlock - 1, kBlock + 2, kBlock + 2);
            cover -= sourceToDevice.mapRect(block).toAlignedRect().adjusted(-1, -1, 1, 1);
        }
    }
    return cover;
}

// Clips the painter to `region` in device pixels, whatever the current transform.
void clipToDeviceRegion(QPainter& painter, const QRegion& region)
{
    const QTransform world = painter.worldTransform();
    const double ratio = painter.device() ? painter.device()->devicePixelRatio() : 1;
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setClipRegion(region, Qt::IntersectClip);
    painter.setWorldTransform(world);
}

} // namespace

std::optional<FrameShadowDrawing::Split> FrameShadowDrawing::split(const QPainter& painter,
                                                                   const Picture& picture)
{
    const QPaintDevice* device = painter.device();
    if (picture.isNull() || !device)
        return std::nullopt;
    const QImage& pixels = picture.pixels();
    const Size points = picture.pointSize();
    // Picture pixels (rows from the top) to user space (y up) to device pixels.
    const QTransform toUser(points.width / pixels.width(), 0, 0, -points.height / pixels.height(),
                            0, points.height);
    const QTransform sourceToDevice = toUser * painter.deviceTransform();
    const QRectF deviceRect = sourceToDevice.mapRect(QRectF(pixels.rect()));
    const std::optional<QRegion> cover = opaqueCover(pixels, sourceToDevice, deviceRect);
    if (!cover)
        return std::nullopt;
    const double ratio = device->devicePixelRatio();
    const QRegion whole(0, 0, int(std::ceil(device->width() * ratio)),
                        int(std::ceil(device->height() * ratio)));
    const QRegion rest = whole - *cover;
    if (rest.rectCount() > kMaxPieces)
        return std::nullopt;
    return Split{std::vector<QRect>(rest.begin(), rest.end()), *cover & whole};
}

void FrameShadowDrawing::drawImage(GraphicsContext& gc, const Image& image)
{
    QPainter& painter = gc.painter();
    const std::optional<Split> pieces = gc.shadow() ? split(painter, image.image()) : std::nullopt;
    if (!pieces) {
        DrawingOrder::drawImage(gc, image);
        return;
    }
    for (const QRect& piece : pieces->shadowed) {
        gc.save();
        clipToDeviceRegion(painter, piece);
        DrawingOrder::drawImage(gc, image);
        gc.restore();
    }
    if (!pieces->covered.isEmpty()) {
        gc.save();
        gc.clearShadow();
        clipToDeviceRegion(painter, pieces->covered);
        DrawingOrder::drawImage(gc, image);
        gc.restore();
    }
}

} // namespace scrivlet
