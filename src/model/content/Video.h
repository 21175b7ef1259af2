// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"
#include "platform/base/geometry/Size.h"
#include "platform/formats/media/MediaResult.h"
#include "platform/formats/media/MovieTrack.h"
#include "platform/formats/media/PixelDensity.h"

#include <QString>

#include <memory>
#include <optional>

namespace scrivlet {

class MovieReader;
class UserDefaults;

// The recorded movie of a video document: the movie, its first track, the crop rectangle the
// GIF export applies, and the sizes the movie is shown and exported at. Not archived; a saved
// document holds no movie.
//
// A Video is only made from a movie it can size: the first track must be a video track with a
// size, and a pixel-density item, if there is one, must say its size in points. Otherwise the
// sizes would be zero and every scale derived from them a division by zero, so making one fails
// with a message instead.
class Video {
public:
    // `settings` is where "kDisableAutoScalingKey" is read; null means UserDefaults::standard().
    // It must outlive the Video.
    static MediaResult<std::unique_ptr<Video>> fromFile(const QString& path,
                                                        UserDefaults* settings = nullptr);
    static MediaResult<std::unique_ptr<Video>> fromReader(std::shared_ptr<MovieReader> reader,
                                                          UserDefaults* settings = nullptr);

    const std::shared_ptr<MovieReader>& asset() const { return m_asset; }
    // The track at index 0 of the movie.
    const MovieTrack& track() const { return m_track; }
    // The pixel-density item of the first track, if the movie has one.
    const std::optional<PixelDensity>& pixelDensity() const { return m_density; }

    // In display-size points, origin bottom-left. The zero rectangle stands for the whole frame
    // and reads as (0, 0, displaySize()); any other rectangle reads back as stored.
    Rect cropRect() const;
    void setCropRect(const Rect& rect) { m_cropRect = rect; }

    // The size the movie is shown at, in points, worked out on every read because the setting
    // can change while the movie is open: the pixel size when "kDisableAutoScalingKey" is on,
    // else the track's size in points from its pixel-density item, else the pixel size.
    Size displaySize() const;
    // The first track's natural size in pixels, with no rotation applied.
    Size pixelSize() const;

private:
    Video(std::shared_ptr<MovieReader> asset, MovieTrack track, std::optional<PixelDensity> density,
          UserDefaults* settings);

    std::shared_ptr<MovieReader> m_asset;
    MovieTrack m_track;
    std::optional<PixelDensity> m_density;
    UserDefaults* m_settings = nullptr;
    Rect m_cropRect;
};

} // namespace scrivlet
