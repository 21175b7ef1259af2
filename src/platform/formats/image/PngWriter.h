// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace scrivlet {

// PNG encoding tuned for screen pictures, which are large and mostly flat: one cheap filter for
// every row instead of trying all five, and a fast zlib level. On a 5K capture this is several
// times quicker than Qt's writer for a file of about the same size. A picture without any
// transparent pixel is written without an alpha channel.
//
// A large picture is deflated on every core (ParallelJobs): its rows are cut into bands, each
// band a piece of the one zlib stream that starts from the rows before it as its dictionary and
// ends at a byte boundary, as pigz does it. The file is a few bytes larger than one stream's
// would be; any PNG reader reads it.
//
// The density goes into the pHYs chunk as given, per axis; none is written when both are 0
// (Qt's writer always writes one, 96 dpi unless told otherwise).
class PngWriter {
public:
    static constexpr int kDefaultLevel = 2;

    // The PNG of `image`, or nullopt with the reason in *error.
    static std::optional<QByteArray> encode(const QImage& image, int dotsPerMeterX,
                                            int dotsPerMeterY, QString* error = nullptr,
                                            int zlibLevel = kDefaultLevel);
};

} // namespace scrivlet
