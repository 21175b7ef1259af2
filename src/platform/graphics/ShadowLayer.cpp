// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/graphics/ShadowLayer.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace scrivlet {

namespace {

// Kernel weights are fixed-point with the centre at 4096: fine enough that a blurred edge falls
// off smoothly, small enough that two passes of sums fit in 64 bits.
constexpr double kernelOne = 4096;

double sanitizedBlur(double blurRadius)
{
    if (!(blurRadius > 0)) // also catches NaN
        return 0;
    return std::min(blurRadius, maxShadowBlurRadius);
}

// Weights for offsets 0..R of a Gaussian with sigma blurRadius / 2, cut at three sigma and where
// a weight rounds to nothing. Empty when there is no blur.
std::vector<uint32_t> halfKernel(double blurRadius)
{
    const double sigma = sanitizedBlur(blurRadius) / 2;
    if (sigma <= 0)
        return {};
    const int reach = int(std::ceil(3 * sigma));
    std::vector<uint32_t> weights;
    for (int k = 0; k <= reach; ++k) {
        const auto w =
            uint32_t(std::lround(std::exp(-double(k * k) / (2 * sigma * sigma)) * kernelOne));
        if (w == 0)
            break;
        weights.push_back(w);
    }
    if (weights.size() < 2)
        return {};
    return weights;
}

std::vector<uint8_t> alphaOf(const QImage& layer)
{
    const int w = layer.width();
    std::vector<uint8_t> alpha(size_t(w) * size_t(layer.height()));
    for (int y = 0; y < layer.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = uint8_t(qAlpha(row[x]));
    }
    return alpha;
}

// Separable blur of an alpha plane with zero outside it. Integer sums keep it exact: the result
// does not depend on the order of additions, so it is mirror-symmetric for symmetric input.
void blurAlpha(std::vector<uint8_t>& alpha, int w, int h, const std::vector<uint32_t>& half)
{
    const int reach = int(half.size()) - 1;
    uint64_t total = half[0];
    for (int k = 1; k <= reach; ++k)
        total += 2 * uint64_t(half[k]);

    std::vector<uint32_t> across(alpha.size(), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = &alpha[size_t(y) * w];
        uint32_t* out = &across[size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            uint32_t sum = in[x] * half[0];
            for (int k = 1; k <= reach; ++k) {
                if (x - k >= 0)
                    sum += in[x - k] * half[k];
                if (x + k < w)
                    sum += in[x + k] * half[k];
            }
            out[x] = sum;
        }
    }

    const uint64_t divisor = total * total;
    std::vector<uint64_t> sums(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int k = -reach; k <= reach; ++k) {
            const int sy = y + k;
            if (sy < 0 || sy >= h)
                continue;
            const uint64_t weight = half[size_t(std::abs(k))];
            const uint32_t* row = &across[size_t(sy) * w];
            for (int x = 0; x < w; ++x)
                sums[x] += row[x] * weight;
        }
        uint8_t* out = &alpha[size_t(y) * w];
        for (int x = 0; x < w; ++x)
            out[x] = uint8_t(std::min<uint64_t>(255, (sums[x] + divisor / 2) / divisor));
    }
}

int channel255(double v)
{
    return int(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255));
}

} // namespace

int shadowBlurMargin(double blurRadius)
{
    return int(halfKernel(blurRadius).size());
}

void renderShadowLayer(QImage& layer, double blurRadius, const Color& color)
{
    if (layer.isNull())
        return;
    Q_ASSERT(layer.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = layer.width();
    const int h = layer.height();
    std::vector<uint8_t> alpha = alphaOf(layer);
    const std::vector<uint32_t> half = halfKernel(blurRadius);
    if (!half.empty())
        blurAlpha(alpha, w, h, half);

    const int r = channel255(color.red);
    const int g = channel255(color.green);
    const int b = channel255(color.blue);
    const int a = channel255(color.alpha);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int outAlpha = (a * alpha[size_t(y) * w + x] + 127) / 255;
            row[x] = qPremultiply(qRgba(r, g, b, outAlpha));
        }
    }
}

} // namespace scrivlet
