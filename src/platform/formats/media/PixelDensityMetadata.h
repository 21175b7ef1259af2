// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"
#include "platform/formats/media/PixelDensity.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

// The pixel-density item of our recordings: a QuickTime metadata item with the key kKey in the
// "mdta" key space and data type kDataType, stored at movie level (moov/meta) and in the first
// track (moov/trak/meta). Its value is a binary property list dictionary {"widthPoints",
// "heightPoints", "widthPixels", "heightPixels"} of integers.
//
// FFmpeg can neither write nor read such an item (its muxer writes only text tags, its demuxer
// keeps only movie-level text), so the item is added by rewriting the movie box of a finished
// file, and read by walking the boxes ourselves.
class PixelDensityMetadata {
public:
    static inline const QByteArray kKey = QByteArrayLiteral("com.apple.quicktime.pixeldensity");
    static constexpr quint32 kDataType = 30;
    // The movie box is read whole; a larger one is refused (an hour of video needs a few MB).
    static constexpr qint64 kMaxMovieBoxBytes = qint64(64) * 1024 * 1024;
    // Larger sizes in points are taken for damage rather than a screen.
    static constexpr qint64 kMaxPoints = 1000000;

    enum class Level { Movie, Track };

    // Stores `density` at both levels of the movie at `path`, replacing an earlier item with the
    // same key and keeping every other metadata item. The file is replaced as a whole, so a
    // failure leaves it as it was.
    static MediaStatus write(const QString& path, const PixelDensity& density);
    // Stores `value` as the item's value, whatever it holds.
    static MediaStatus writeItem(const QString& path, const QByteArray& value);

    // The item at `level` (Track: of the first track); nullopt when there is none. A damaged
    // movie or an item of another data type is an error.
    static MediaResult<std::optional<QByteArray>> readItem(const QString& path, Level level);
    // readItem() decoded: an item whose value is not a dictionary with integer "widthPoints" and
    // "heightPoints" between 1 and kMaxPoints is an error, since nothing could be shown from it.
    static MediaResult<std::optional<PixelDensity>> read(const QString& path, Level level);

    // The item's value and back.
    static QByteArray encode(const PixelDensity& density);
    static MediaResult<PixelDensity> decode(const QByteArray& value);
};

} // namespace scrivlet
