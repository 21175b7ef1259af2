// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/MovieDecoderThread.h"

#include <limits>

namespace scrivlet {

MovieDecoderThread::MovieDecoderThread(std::unique_ptr<MovieFrameSequence> sequence,
                                       std::function<void()> wake)
    : m_sequence(std::move(sequence)), m_wake(std::move(wake))
{
    m_thread = std::thread([this] { run(); });
}

MovieDecoderThread::~MovieDecoderThread()
{
    {
        // m_stop is set under the lock so the wait predicate in run sees it; a decode already in
        // progress finishes first and join waits for it.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void MovieDecoderThread::seek(quint64 generation, double seconds, double toleranceBefore,
                              double toleranceAfter)
{
    {
        const std::lock_guard lock(m_mutex);
        // A waiting request is replaced, and the frames ahead, the unclaimed jump and the end flag
        // all belong to the old position, so they are dropped.
        m_request = Request{generation, seconds, toleranceBefore, toleranceAfter};
        m_finished.reset();
        m_ahead.clear();
        m_bytesAhead = 0;
        m_ended = false;
    }
    m_changed.notify_all();
}

std::optional<MovieDecoderThread::Jump> MovieDecoderThread::takeFinishedJump()
{
    const std::lock_guard lock(m_mutex);
    // Moving leaves m_finished engaged, so the reset is needed to hand each jump out only once.
    std::optional<Jump> jump = std::move(m_finished);
    m_finished.reset();
    return jump;
}

std::optional<MovieFrame> MovieDecoderThread::takeFrameDue(double time)
{
    std::optional<MovieFrame> due;
    {
        const std::lock_guard lock(m_mutex);
        // Every frame due by `time` is removed and the last one is kept: with frames at 1.00, 1.04
        // and 1.08 and time 1.05, 1.04 is answered, 1.00 is dropped and 1.08 stays.
        while (!m_ahead.empty() && m_ahead.front().time <= time) {
            m_bytesAhead -= m_ahead.front().image.sizeInBytes();
            due = std::move(m_ahead.front());
            m_ahead.pop_front();
        }
    }
    // Room was freed, so the decoder thread may go on reading ahead.
    if (due)
        m_changed.notify_all();
    return due;
}

std::optional<double> MovieDecoderThread::bufferedUntil() const
{
    const std::lock_guard lock(m_mutex);
    if (m_ended)
        return std::numeric_limits<double>::infinity();
    if (m_ahead.empty())
        return std::nullopt;
    return m_ahead.back().time;
}

bool MovieDecoderThread::isDrained() const
{
    const std::lock_guard lock(m_mutex);
    // A pending jump means more frames will come, so the movie is not drained then.
    return m_ended && m_ahead.empty() && !m_request;
}

QString MovieDecoderThread::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

bool MovieDecoderThread::hasRoom() const
{
    // Called with m_mutex held, from run's wait predicate; two frames are always allowed, more
    // only below both caps, and nothing after a failure or the end.
    return m_failure.isEmpty() && !m_ended &&
           (m_ahead.size() < 2 ||
            (m_ahead.size() < size_t(kMaxFramesAhead) && m_bytesAhead < kMaxBytesAhead));
}

void MovieDecoderThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A jump takes precedence over reading the next frame.
        m_changed.wait(lock, [this] { return m_stop || m_request || hasRoom(); });
        if (m_stop)
            return;
        if (m_request)
            decodeJump(lock);
        else
            decodeNext(lock);
    }
}

// Both decode with the lock released, so the player is never held up by a frame.
void MovieDecoderThread::decodeJump(std::unique_lock<std::mutex>& lock)
{
    const Request request = *m_request;
    // Cleared before unlocking so that a seek arriving during the decode sets m_request again,
    // which the check after relocking detects.
    m_request.reset();
    lock.unlock();
    auto result = m_sequence->seek(request.seconds, request.before, request.after);
    lock.lock();
    if (m_request || m_stop)
        return; // a newer jump replaces this one
    m_ahead.clear();
    m_bytesAhead = 0;
    m_ended = false;
    // Success clears an earlier failure so hasRoom lets reading resume; on failure no jump is
    // stored and the thread waits for the next seek.
    if (result) {
        m_failure.clear();
        m_finished = Jump{request.generation, std::move(result.value())};
    } else {
        m_failure = result.error();
    }
    // The callback runs with the lock released, so it never holds m_mutex while it posts to the
    // player's thread.
    lock.unlock();
    m_wake();
    lock.lock();
}

void MovieDecoderThread::decodeNext(std::unique_lock<std::mutex>& lock)
{
    lock.unlock();
    auto next = m_sequence->nextFrame();
    lock.lock();
    if (m_request || m_stop)
        return; // decoded from where the movie was before the jump
    // A failure stops reading ahead via hasRoom, nullopt marks the end, and a frame is queued with
    // its bytes counted against kMaxBytesAhead.
    if (!next) {
        m_failure = next.error();
    } else if (!next.value()) {
        m_ended = true;
    } else {
        m_bytesAhead += next.value()->image.sizeInBytes();
        m_ahead.push_back(std::move(*next.value()));
    }
    lock.unlock();
    m_wake();
    lock.lock();
}

} // namespace scrivlet
