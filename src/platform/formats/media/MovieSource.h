// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MediaResult.h"
#include "platform/formats/media/MovieFrameSequence.h"
#include "platform/formats/media/MovieTrack.h"
#include "platform/formats/media/ScreenCapture.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace scrivlet {

// One open movie as the movie module reads it. MovieReader is what the rest of the program uses;
// this is the narrow interface between it and the module that holds the decoder (loaded by
// MovieModule on first use), so both sides must be built from the same copy of this header.
class MovieSource {
public:
    // The bounds on the work a movie may cause; see MovieReader.
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = qint64(8192) * 8192;
    static constexpr int kMaxPacketsPerFrame = 20000;

    static bool isDecodableSize(QSize size)
    {
        return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide &&
               size.height() <= kMaxSide && qint64(size.width()) * size.height() <= kMaxPixels;
    }

    MovieSource() = default;
    virtual ~MovieSource() = default;
    MovieSource(const MovieSource&) = delete;
    MovieSource& operator=(const MovieSource&) = delete;

    virtual double duration() const = 0;
    virtual int trackCount() const = 0;
    virtual std::optional<MovieTrack> firstTrack() const = 0;
    virtual std::optional<MovieTrack> firstVideoTrack() const = 0;
    // `seconds` is a finite number; the caller checks.
    virtual MediaResult<QImage> frameAt(double seconds) = 0;
};

// What the movie module hands out through its one exported C function (kSymbol): the version of
// this interface it was built against and its factory. A module of another version is refused,
// so a stale installed copy gives an error instead of a crash.
struct MovieModuleEntry {
    static constexpr int kVersion = 4;
    static constexpr const char* kSymbol = "scrivlet_movie_module";
    using Entry = const MovieModuleEntry* (*)();

    int version = 0;
    // Opens an existing file; every failure is a message worded for a person.
    MediaResult<std::unique_ptr<MovieSource>> (*open)(const QString& path) = nullptr;
    // Opens an existing file to be played from front to back; failures as for `open`.
    MediaResult<std::unique_ptr<MovieFrameSequence>> (*openFrameSequence)(const QString& path) =
        nullptr;
    // Starts capturing a screen area for a movie; a failure (the display, the
    // area, no H.264 encoder) is a message worded for a person.
    MediaResult<std::unique_ptr<ScreenCapture>> (*openScreenCapture)(
        const ScreenCaptureArea& area) = nullptr;
    // Starts capturing part of a monitor the desktop shares (`area.screenCast`, set) for a
    // movie; failures as for `openScreenCapture`. PipeWire is loaded with the module, so only
    // a recording brings it in.
    MediaResult<std::unique_ptr<ScreenCapture>> (*openScreenCastCapture)(
        const ScreenCaptureArea& area) = nullptr;
};

} // namespace scrivlet
