// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/drawing/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace scrivlet::test {

// A tiny image of `pixels` device pixels, painted through a context at `pixelScale` pixels per
// point. imageRatio is the ratio Qt itself applies (a widget's devicePixelRatio); leave it at 1
// for an export into a plain image, where the context does all the scaling.
struct RenderSetup {
    QSize pixels{8, 8};
    double pixelScale = 1;
    double imageRatio = 1;
};

inline QImage render(const RenderSetup& s, const std::function<void(GraphicsContext&)>& draw)
{
    QImage image(s.pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(s.imageRatio);
    {
        QPainter painter(&image);
        GraphicsContext gc(painter, s.pixels.height() / s.pixelScale, s.pixelScale);
        gc.setAntialiasing(false);
        draw(gc);
    }
    return image;
}

inline QImage render(QSize pixels, const std::function<void(GraphicsContext&)>& draw)
{
    return render(RenderSetup{pixels}, draw);
}

inline int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// One string per row, top row first: '#' opaque, '.' clear, '+' anything between, so a failing
// drawing test prints the picture it got.
inline std::vector<std::string> coverage(const QImage& image)
{
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            const int a = alphaAt(image, x, y);
            row += a == 255 ? '#' : a == 0 ? '.' : '+';
        }
        rows.push_back(row);
    }
    return rows;
}

// The true coverage, 0 to 255, of every pixel of `pixels` by the stroke of `path` at `width`
// with round caps and joins (every point within width / 2 of the path), with `toDevice` mapping
// the path into pixels: measured at `fine` by `fine` points per pixel against the path cut into
// lines 1/64 of a pixel true, independent of any rasteriser. Row by row, top row first.
inline std::vector<int> trueRoundStrokeCoverage(const QPainterPath& path, double width,
                                                const QTransform& toDevice, QSize pixels,
                                                int fine = 16)
{
    constexpr double cut = 64;
    std::vector<std::pair<QPointF, QPointF>> lines;
    for (const QPolygonF& polygon :
         path.toSubpathPolygons(toDevice * QTransform::fromScale(cut, cut))) {
        for (qsizetype i = 0; i < polygon.size(); ++i)
            lines.emplace_back(polygon[std::max<qsizetype>(0, i - 1)] / cut, polygon[i] / cut);
    }
    const double half = width * std::hypot(toDevice.m11(), toDevice.m12()) / 2;
    const auto distance = [&](QPointF p) {
        double best = std::numeric_limits<double>::max();
        for (const auto& [a, b] : lines) {
            const QPointF e = b - a;
            const double squared = QPointF::dotProduct(e, e);
            const double t =
                squared > 0 ? std::clamp(QPointF::dotProduct(p - a, e) / squared, 0.0, 1.0) : 0;
            const QPointF q = p - (a + t * e);
            best = std::min(best, std::hypot(q.x(), q.y()));
        }
        return best;
    };
    std::vector<int> alpha;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            // A pixel wholly inside or outside needs no closer look.
            const double centre = distance(QPointF(x + 0.5, y + 0.5));
            if (centre <= half - 0.71 || centre >= half + 0.71) {
                alpha.push_back(centre <= half - 0.71 ? 255 : 0);
                continue;
            }
            int covered = 0;
            for (int j = 0; j < fine; ++j)
                for (int i = 0; i < fine; ++i)
                    covered +=
                        distance(QPointF(x + (i + 0.5) / fine, y + (j + 0.5) / fine)) <= half;
            alpha.push_back((covered * 255 + fine * fine / 2) / (fine * fine));
        }
    }
    return alpha;
}

// The largest difference of any channel between two pixels.
inline int channelDifference(QRgb p, QRgb q)
{
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
}

// The largest difference of any channel of any pixel of two images of one size.
inline int largestDifference(const QImage& a, const QImage& b)
{
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            most = std::max(most, channelDifference(a.pixel(x, y), b.pixel(x, y)));
    return most;
}

inline const Color red = Color::rgb(1, 0, 0);
inline const QRgb redPixel = 0xffff0000;

} // namespace scrivlet::test
