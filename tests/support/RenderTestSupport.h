// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/graphics/GraphicsContext.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <string>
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

inline const Color red = Color::rgb(1, 0, 0);
inline const QRgb redPixel = 0xffff0000;

} // namespace scrivlet::test
