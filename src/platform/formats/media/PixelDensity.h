// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace scrivlet {

// How a recording relates its pixels to the points of the screen it was made on: a capture of a
// high-density display is twice as many pixels wide as it is points. Stored with each recording
// (see PixelDensityMetadata) so that the movie can be shown at the size the user saw.
struct PixelDensity {
    qint64 widthPoints = 0;
    qint64 heightPoints = 0;
    // Zero when the stored item does not say.
    qint64 widthPixels = 0;
    qint64 heightPixels = 0;

    bool operator==(const PixelDensity&) const = default;
};

} // namespace scrivlet
