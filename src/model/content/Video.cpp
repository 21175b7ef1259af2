// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/content/Video.h"

#include "model/ModelConstants.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/formats/media/PixelDensityMetadata.h"
#include "platform/framework/settings/UserDefaults.h"

namespace scrivlet {

using VideoResult = MediaResult<std::unique_ptr<Video>>;

// The Video takes ownership of the reader through the shared pointer; the settings pointer is only
// stored, not owned.
Video::Video(std::shared_ptr<MovieReader> asset, MovieTrack track,
             std::optional<PixelDensity> density, UserDefaults* settings)
    : m_asset(std::move(asset)), m_track(track), m_density(density), m_settings(settings)
{
}

VideoResult Video::fromFile(const QString& path, UserDefaults* settings)
{
    // The file is opened first, and an open failure is passed on with its own message, retyped for
    // a Video.
    auto reader = MovieReader::open(path);
    if (!reader)
        return reader.forward<std::unique_ptr<Video>>();
    return fromReader(std::move(reader.value()), settings);
}

VideoResult Video::fromReader(std::shared_ptr<MovieReader> reader, UserDefaults* settings)
{
    // Each check below refuses, with its own message, a movie whose sizes could not be worked out.
    if (!reader)
        return VideoResult::failure(QStringLiteral("There is no movie."));
    const std::optional<MovieTrack> track = reader->firstTrack();
    if (!track)
        return VideoResult::failure(QStringLiteral("The movie has no tracks."));
    if (!track->isVideo)
        return VideoResult::failure(
            QStringLiteral("The movie's first track is not a video track."));
    if (track->naturalSize.isEmpty())
        return VideoResult::failure(QStringLiteral("The movie's video track has no size."));
    // Read once: the file's metadata does not change while the movie is open, only the setting.
    auto density = PixelDensityMetadata::read(reader->path(), PixelDensityMetadata::Level::Track);
    // A failed density read fails the whole Video with that message; a successful read is kept as
    // an optional, so a movie without the item still opens and sizes by pixels.
    if (!density)
        return density.forward<std::unique_ptr<Video>>();
    return VideoResult::success(
        std::unique_ptr<Video>(new Video(std::move(reader), *track, density.value(), settings)));
}

Rect Video::cropRect() const
{
    // A zero rectangle stands for the whole frame: for a display size of 1440 × 900 it reads (0,
    // 0, 1440, 900).
    if (m_cropRect.isZero())
        return Rect(Point(0, 0), displaySize());
    return m_cropRect;
}

Size Video::displaySize() const
{
    // The setting is fetched on every call, and null settings fall back to the standard defaults.
    const UserDefaults& settings = m_settings ? *m_settings : UserDefaults::standard();
    if (settings.boolValue(keys::disableAutoScaling) || !m_density)
        return pixelSize();
    // The point size comes from the density item: a 2880 × 1800 track whose item says 1440 × 900
    // points shows at 1440 × 900.
    return Size(double(m_density->widthPoints), double(m_density->heightPoints));
}

Size Video::pixelSize() const
{
    return Size(m_track.naturalSize.width(), m_track.naturalSize.height());
}

} // namespace scrivlet
