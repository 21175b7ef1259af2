// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/ExportRenderer.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/drawing/DrawingOrder.h"
#include "model/drawing/MarksInParallel.h"
#include "model/export/FrameShadowDrawing.h"
#include "platform/base/core/Log.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/formats/image/LargeImage.h"

#include <QPainter>

#include <cmath>

namespace scrivlet {

namespace {

constexpr double kOverlayShadowAlpha = 0.9;
constexpr double kPlainShadowAlpha = 0.7;

// trunc(side) as a bitmap side, or 0 when it is not a usable one.
int bitmapSide(double side)
{
    // The comparison also turns NaN away before the conversion could misbehave.
    if (!(side >= 1 && side < double(ExportRenderer::kMaxSide + 1)))
        return 0;
    return int(side);
}

} // namespace

std::optional<ExportRenderer::Layout> ExportRenderer::layout(const Image& image,
                                                             bool disableAutoScaling)
{
    const Size points = image.image().pointSize();
    // A picture that failed to load has no size; its shadow margin alone is no export.
    if (!(points.width > 0) || !(points.height > 0))
        return std::nullopt;
    Layout layout;
    layout.scale = disableAutoScaling ? image.PPI() / 72 : 1;
    if (!(layout.scale > 0) || !std::isfinite(layout.scale))
        return std::nullopt;
    layout.margin = image.hasShadow() ? kShadowMargin * layout.scale : 0;
    const int wide = bitmapSide(2 * layout.margin + layout.scale * points.width);
    const int high = bitmapSide(2 * layout.margin + layout.scale * points.height);
    if (wide == 0 || high == 0 || qint64(wide) * high > Picture::kMaxPixels)
        return std::nullopt;
    layout.pixels = QSize(wide, high);
    layout.pointSize = points;
    return layout;
}

double ExportRenderer::frameShadowAlpha(const GraphicList& graphics)
{
    return DrawingOrder::hasHighlight(graphics) ? kOverlayShadowAlpha : kPlainShadowAlpha;
}

std::optional<Picture> ExportRenderer::render(Image& image, const GraphicList& graphics,
                                              bool withImage, bool disableAutoScaling)
{
    const auto plan = layout(image, disableAutoScaling);
    if (!plan) {
        Log::warning(logs::category,
                     QStringLiteral("No export of a picture of %1 × %2 points at %3 pixels per "
                                    "inch: the bitmap would be empty or too large")
                         .arg(image.image().pointSize().width)
                         .arg(image.image().pointSize().height)
                         .arg(image.PPI()));
        return std::nullopt;
    }
    // Drawing starts from transparent pixels, and the allocator gives them zeroed already.
    QImage bitmap = makeZeroedLargeImage(plan->pixels, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) {
        Log::warning(logs::category, QStringLiteral("No memory for an export bitmap"));
        return std::nullopt;
    }
    {
        QPainter painter(&bitmap);
        const double s = plan->scale;
        const double pointHeight = plan->pixels.height() / s;
        GraphicsContext gc(painter, pointHeight, s);
        gc.save();
        const bool shadow = image.hasShadow();
        // The marks' user space: the picture's, moved in by the shadow margin.
        const auto setUp = [shadow](GraphicsContext& c) {
            if (shadow)
                c.translate(kShadowMargin, kShadowMargin);
        };
        setUp(gc);
        if (shadow)
            gc.setShadow(Shadow{Color::white(0, frameShadowAlpha(graphics)), Point(0, 0),
                                kShadowMargin * s});
        // The same pixels as DrawingOrder::drawImage under the shadow, in a fraction of the time.
        if (withImage)
            FrameShadowDrawing::drawImage(gc, image);
        if (shadow)
            gc.clearShadow();
        const DrawingTarget target{nullptr, &image, plan->pointSize};
        DrawingOrder::Hooks everything;
        MarksInParallel marks(graphics, pointHeight, s, setUp);
        gc.save();
        DrawingOrder::drawUnderVeil(gc, graphics, target, everything);
        DrawingOrder::drawAboveVeil(gc, graphics, target, marks);
        gc.restore();
        gc.restore();
    }
    return Picture(std::move(bitmap), plan->pointSize);
}

} // namespace scrivlet
