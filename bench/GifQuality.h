// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

#include <cmath>
#include <cstdint>

namespace scrivlet::bench {

// How close two 32-bit RGB pictures of one size are, over red, green and blue alike: PSNR in dB
// (100 for identical pictures) and SSIM (1 for identical), the latter the mean over 8 × 8
// windows 4 pixels apart, as FFmpeg's ssim filter takes them.
struct Likeness {
    double psnr = 0;
    double ssim = 0;
};

// Returns zeros when the sizes differ, either picture is not 32-bit, or they are null.
inline Likeness likeness(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.depth() != 32 || b.depth() != 32 || a.isNull())
        return {};
    const int width = a.width();
    const int height = a.height();
    double squares = 0;
    for (int y = 0; y < height; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int dr = qRed(pa[x]) - qRed(pb[x]);
            const int dg = qGreen(pa[x]) - qGreen(pb[x]);
            const int db = qBlue(pa[x]) - qBlue(pb[x]);
            squares += dr * dr + dg * dg + db * db;
        }
    }
    // The squares are summed over three channels per pixel, so the sum is divided by 3 × width ×
    // height. For example, an MSE of 1 gives 10·log10(65025) ≈ 48.13 dB.
    const double mse = squares / (3.0 * width * height);
    Likeness l;
    // A zero error would make the logarithm infinite, so identical pictures get 100.
    l.psnr = mse == 0 ? 100.0 : 10 * std::log10(255.0 * 255.0 / mse);

    constexpr int kWindow = 8;
    constexpr int kStep = 4;
    // These are the SSIM stabilising constants for 8-bit samples: C1 = 6.5025 and C2 = 58.5225.
    constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
    constexpr double kC2 = (0.03 * 255) * (0.03 * 255);
    constexpr double kCount = kWindow * kWindow;
    double total = 0;
    long windows = 0;
    // Windows start every 4 pixels and must fit whole. For 1280 × 720 that gives 319 × 179
    // positions, times 3 channels, or 171303 windows. Pictures under 8 pixels in either direction
    // have no windows and get an SSIM of 0.
    for (int top = 0; top + kWindow <= height; top += kStep) {
        for (int left = 0; left + kWindow <= width; left += kStep) {
            // Shifts of 0, 8 and 16 pick blue, green and red out of QRgb's 0xAARRGGBB layout.
            for (int shift = 0; shift <= 16; shift += 8) {
                int64_t sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
                for (int y = top; y < top + kWindow; ++y) {
                    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
                    for (int x = left; x < left + kWindow; ++x) {
                        const int va = int(pa[x] >> shift) & 0xff;
                        const int vb = int(pb[x] >> shift) & 0xff;
                        sa += va;
                        sb += vb;
                        saa += va * va;
                        sbb += vb * vb;
                        sab += va * vb;
                    }
                }
                const double ma = double(sa) / kCount;
                const double mb = double(sb) / kCount;
                // The variance and covariance come from E[xy] − mean·mean over the 64 samples.
                const double va = double(saa) / kCount - ma * ma;
                const double vb = double(sbb) / kCount - mb * mb;
                const double cov = double(sab) / kCount - ma * mb;
                total += (2 * ma * mb + kC1) * (2 * cov + kC2) /
                         ((ma * ma + mb * mb + kC1) * (va + vb + kC2));
                ++windows;
            }
        }
    }
    l.ssim = windows ? total / double(windows) : 0;
    return l;
}

} // namespace scrivlet::bench
