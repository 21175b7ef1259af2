// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>
#include <optional>

namespace scrivlet {

// Writes an animated GIF in memory, one frame at a time: GIF89a, a loop block that repeats
// forever, and per frame a graphics control block with the frame's delay (the frame left in place
// for the next to draw over) and an image with its own palette (FrameQuantizer).
//
// The first frame is written whole. Each later one holds only the rectangle it changes, with the
// pixels inside it that stay as they were left transparent (FrameDifference); a frame that changes
// nothing is one transparent pixel. A screen recording, mostly still, so costs a fraction of the
// time and size of whole frames, and a viewer shows the same pictures.
//
// Choosing a palette is by far the slowest step, so frames are quantised on several threads at
// once while the frames before them are written, always in the order they were added. Only a
// few frames are in flight at a time: addFrame() waits while that many are still being worked
// on, so a long movie never sits in memory as pictures, only as the GIF it becomes.
//
// Either finish() hands over the whole file, or nothing comes out: after a failure, cancel() or
// destruction the partial output is thrown away.
//
// Frames are added and finish() is called from one thread (any thread); cancel() may be called
// from any thread.
class GifWriter {
public:
    static inline const QString errorDomain = QStringLiteral("GifWriter");
    enum class ErrorCode : int {
        UnusableSize = 1,
        FrameSizeMismatch = 2,
        Quantization = 3,
        Encoding = 4,
        TooLarge = 5,
        NoFrames = 6,
        Cancelled = 7,
    };

    // GIF keeps sizes in 16 bits.
    static constexpr int kMaxSide = 65535;
    // A larger file is refused rather than grown without end (a very long movie).
    static constexpr qint64 kMaxBytes = qint64(1) << 30;

    // A writer of `size` frames, each shown `delayHundredths` hundredths of a second. A thread
    // count of 0 uses one thread per processor.
    GifWriter(QSize size, int delayHundredths, int threadCount = 0);
    // Cancels whatever is still unfinished and waits for the threads.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // The delay in hundredths of a second that shows `framesPerSecond` frames a second, rounded
    // to the nearest hundredth (10 for 10 frames a second); at least 1.
    static int delayForRate(double framesPerSecond);

    // Queues a frame of the writer's size; taken as opaque (transparent parts are laid over
    // black). Waits while the writer is full. False once the writer has failed or was
    // cancelled; error() then says why.
    bool addFrame(const QImage& frame);

    // Waits for every frame, then answers the GIF, or nullopt with `error` set (no frames, a
    // failed frame, a cancel, a file beyond kMaxBytes). Call once.
    std::optional<QByteArray> finish(Error* error = nullptr);

    // Stops work on queued frames and throws the output away. Safe from any thread.
    void cancel();

    int framesAdded() const;
    // The failure that stopped the writer; nullopt while it works.
    std::optional<Error> error() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace scrivlet
