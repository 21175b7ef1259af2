// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

namespace scrivlet {

// Turns a crop of the frozen screen into the capture file.
//
// The PNG states 72 dpi times the screen's scale, so a picture taken on a 2x screen has two
// pixels per point. Area captures are opaque. Window captures get small fully transparent
// rounded corners: a document tells a window snapshot from an area by its bottom-left pixel,
// and the rounded corner is also how windows look. The file appears at its path only once it is
// complete (written beside it, then renamed).
class CaptureWriter {
public:
    enum class Kind { Area, Window };

    // The corner radius of window captures in points.
    static constexpr double kCornerRadius = 6;

    // `crop` with the transparent corners of a window capture at `scale` pixels per point.
    static QImage withWindowCorners(const QImage& crop, double scale);
    // Writes `crop` of the given kind to `path`; false with the reason in *error on failure.
    static bool write(const QImage& crop, Kind kind, double scale, const QString& path,
                      QString* error);
};

} // namespace scrivlet
