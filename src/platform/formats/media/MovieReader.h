// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"
#include "platform/formats/media/MovieSource.h"
#include "platform/formats/media/MovieTrack.h"

#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

// Reads a movie file: its length, its tracks and the pictures of its first video
// track at given times. A movie is outside input, so every failure comes back as a message and
// the work per call is bounded: frames larger than kMaxSide or kMaxPixels are refused, and one
// frame request reads at most kMaxPacketsPerFrame packets.
//
// The decoding itself (FFmpeg) lives in the movie module, loaded on the first open (MovieModule);
// when it cannot be loaded, opening fails with a message that says so.
//
// Frames are decoded on the calling thread; a reader is not shared between threads.
class MovieReader {
public:
    static constexpr int kMaxSide = MovieSource::kMaxSide;
    static constexpr qint64 kMaxPixels = MovieSource::kMaxPixels;
    static constexpr int kMaxPacketsPerFrame = MovieSource::kMaxPacketsPerFrame;
    // A request for more samples than this is refused rather than filling memory with frames.
    static constexpr int kMaxSamples = 10000;

    static MediaResult<std::unique_ptr<MovieReader>> open(const QString& path);
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    const QString& path() const { return m_path; }
    // Length in seconds; 0 when the file does not say.
    double duration() const;
    int trackCount() const;
    // The track at index 0, whatever its kind; nullopt for a file without tracks.
    std::optional<MovieTrack> firstTrack() const;
    // The video track with the lowest index; frames come from this one.
    std::optional<MovieTrack> firstVideoTrack() const;

    // The picture shown at `seconds` from the start, as ARGB32: the last frame that starts at or
    // before that time (the first frame for earlier times, the last one for later times).
    MediaResult<QImage> frameAt(double seconds);
    // frameAt for every time, in the order given. Times that follow each other closely are
    // decoded in one forward pass instead of seeking again for each.
    MediaResult<std::vector<QImage>> framesAt(const std::vector<double>& times);

    // Whether a picture of this size is one the reader will decode.
    static bool isDecodableSize(QSize size);

private:
    MovieReader(QString path, std::unique_ptr<MovieSource> source);

    QString m_path;
    std::unique_ptr<MovieSource> m_source;
};

} // namespace scrivlet
