// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/formats/media/MovieFrameSequence.h"

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace scrivlet {

// The decoding half of MoviePlayer: a thread of its own that reads the movie ahead of what is
// shown, into a small cache of frames, and makes the jumps it is asked for. Playing wants a
// frame every few dozen milliseconds whatever else runs, so it does not share the worker pool
// (lowest priority, and busy with batches of other jobs).
//
// Jumps are coalesced: one asked while another waits replaces it, and the result of one that
// finishes after a newer request is dropped, so scrubbing decodes only where the pointer is.
// Frames decoded ahead belong to the last finished jump; a new request drops them.
//
// Everything but `wake` is called on the player's thread; `wake` runs on the decoder thread
// whenever a jump finished, a frame was added, the movie ended or decoding failed, and must
// only post to the player's thread.
class MovieDecoderThread {
public:
    // At most this many frames, or this many bytes of them, are kept ahead (always two).
    static constexpr int kMaxFramesAhead = 8;
    static constexpr qint64 kMaxBytesAhead = qint64(96) * 1024 * 1024;

    struct Jump {
        quint64 generation = 0;
        MovieFrame frame;
    };

    MovieDecoderThread(std::unique_ptr<MovieFrameSequence> sequence, std::function<void()> wake);
    // Stops decoding and waits for the thread.
    ~MovieDecoderThread();
    MovieDecoderThread(const MovieDecoderThread&) = delete;
    MovieDecoderThread& operator=(const MovieDecoderThread&) = delete;

    // Asks for a jump (MovieFrameSequence::seek), tagged with `generation`.
    void seek(quint64 generation, double seconds, double toleranceBefore, double toleranceAfter);
    // The last jump that finished and was not taken yet.
    std::optional<Jump> takeFinishedJump();
    // Removes the frames decoded ahead that start at or before `time` and answers the last of
    // them (the one to show at `time`).
    std::optional<MovieFrame> takeFrameDue(double time);
    // The start of the last frame decoded ahead; infinity once the rest of the movie is decoded,
    // nullopt while nothing is decoded ahead.
    std::optional<double> bufferedUntil() const;
    // Whether the movie's last frame was handed out.
    bool isDrained() const;
    // Why decoding stopped; empty while it goes on.
    QString failure() const;

private:
    struct Request {
        quint64 generation = 0;
        double seconds = 0;
        double before = 0;
        double after = 0;
    };

    void run();
    bool hasRoom() const;
    void decodeJump(std::unique_lock<std::mutex>& lock);
    void decodeNext(std::unique_lock<std::mutex>& lock);

    std::unique_ptr<MovieFrameSequence> m_sequence;
    std::function<void()> m_wake;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Request> m_request;
    std::optional<Jump> m_finished;
    std::deque<MovieFrame> m_ahead;
    qint64 m_bytesAhead = 0;
    bool m_ended = false;
    bool m_stop = false;
    QString m_failure;
    std::thread m_thread;
};

} // namespace scrivlet
