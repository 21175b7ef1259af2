// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureWriter.h"

#include "platform/base/files/AtomicFile.h"
#include "platform/formats/image/PngWriter.h"

#include <cmath>

namespace scrivlet {

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kPointsPerInch = 72;

// Clears the pixels of one corner whose centres lie outside the quarter circle of `radius`
// around (cx, cy). `dx`/`dy` say which way the corner points.
void clearCorner(QImage& image, int radius, int cornerX, int cornerY, int dx, int dy)
{
    // The circle's centre lies `radius` pixels inward from the corner pixel on both axes. For the
    // top-left corner with radius 6, that centre is (6, 6).
    const double centreX = cornerX + dx * radius;
    const double centreY = cornerY + dy * radius;
    for (int i = 0; i < radius; ++i) {
        for (int j = 0; j < radius; ++j) {
            const int x = cornerX + dx * i;
            const int y = cornerY + dy * j;
            // Pixel centres are taken at +0.5, minus 1 for corners that point left or up. This
            // puts the corner pixel 0.5 from each edge of the square in every corner, so all four
            // corners are cut to the same shape.
            const double px = x + 0.5 - (dx < 0 ? 1 : 0);
            const double py = y + 0.5 - (dy < 0 ? 1 : 0);
            // Writing 0 into an ARGB32 image gives a fully transparent pixel. Pixels exactly on
            // the circle are kept.
            if (std::hypot(px - centreX, py - centreY) > radius)
                image.setPixel(x, y, 0);
        }
    }
}

} // namespace

QImage CaptureWriter::withWindowCorners(const QImage& crop, double scale)
{
    // ARGB32 is needed so that the cleared corners can hold alpha.
    QImage image = crop.convertToFormat(QImage::Format_ARGB32);
    // Capping at half the width and height keeps opposite corners from overlapping. At scale 2 the
    // radius is 12, but a crop 10 pixels wide gets 5.
    const int radius =
        std::min({int(std::lround(kCornerRadius * scale)), image.width() / 2, image.height() / 2});
    // A crop narrower or shorter than 2 pixels, or a very small scale, gives no corners.
    if (radius <= 0)
        return image;
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    clearCorner(image, radius, 0, 0, 1, 1);
    clearCorner(image, radius, right, 0, -1, 1);
    clearCorner(image, radius, 0, bottom, 1, -1);
    clearCorner(image, radius, right, bottom, -1, -1);
    return image;
}

bool CaptureWriter::write(const QImage& crop, Kind kind, double scale, const QString& path,
                          QString* error)
{
    // Area captures drop alpha so they come out opaque.
    const QImage image = kind == Kind::Window ? withWindowCorners(crop, scale)
                                              : crop.convertToFormat(QImage::Format_RGB32);
    // At scale 2 this is 72·2/0.0254 ≈ 5669.3, stored as 5669 dots per metre, which is 144 dpi.
    const int dotsPerMetre = int(std::lround(kPointsPerInch * scale / kMetresPerInch));
    const auto png = PngWriter::encode(image, dotsPerMetre, dotsPerMetre, error);
    if (!png)
        return false;
    return writeFileAtomically(path, *png, error);
}

} // namespace scrivlet
