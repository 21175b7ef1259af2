// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"
#include "platform/base/geometry/Size.h"

#include <QByteArray>
#include <QImage>

#include <optional>

namespace scrivlet {

// The bitmap file types exported pictures are written as.
enum class ImageFileType { Png, Jpeg };

// Writes a bitmap as a PNG or JPEG file that knows the size it is meant to be shown at. The
// density goes into the file per axis (pHYs for PNG, JFIF for JPEG) as 72 dpi times the pixels
// per point, so a picture of 200 × 100 pixels and 100 × 50 points states 144 dpi. Qt alone would
// write 96 dpi into every file it is not told otherwise about, and other programs would then
// show our pictures at three quarters of their size.
//
// PNG goes through PngWriter, made for screen pictures. JPEG goes through JpegWriter at quality
// 75 (the pixels of Qt's writer at that quality, on every core), tagged sRGB, which is what the
// model draws in. JPEG has no alpha channel: left to itself
// the encoder drops the alpha of premultiplied pixels, which turns every transparent area (the
// margin around a window's shadow, its rounded corners) black; we lay the picture over white
// instead, the colour such areas show on most pages.
class ImageWriter {
public:
    // The zlib level of exported PNG files: the last of zlib's quick levels (above it every
    // match is weighed against the next), about half the processor time of level 5 for a file
    // under 4 % larger (bench/export, a marked-up 5K screenshot). Drafts use the writer's faster
    // default; an exported file is kept and shared.
    static constexpr int kPngLevel = 3;
    static constexpr int kJpegQuality = 75;

    static inline const QString errorDomain = QStringLiteral("ImageWriter");

    // The file bytes of `pixels` shown at `pointSize`, or nullopt with the reason in *error when
    // the picture is empty, the point size is not a positive finite size, or encoding fails.
    static std::optional<QByteArray> encode(const QImage& pixels, Size pointSize,
                                            ImageFileType type, Error* error = nullptr);

    // Dots per metre for `pixels` spread over `points` (72 per inch at one pixel per point).
    static int dotsPerMeter(int pixels, double points);
};

} // namespace scrivlet
