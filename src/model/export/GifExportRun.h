// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Disposable.h"
#include "platform/base/async/Signal.h"
#include "platform/base/async/Subscriber.h"
#include "platform/base/core/Error.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class WorkerPool;

// One GIF being made for a document, shared by every subscription that asks for the document's
// data while it is made. Making a GIF takes seconds; a drag-out and a copy that overlap would
// otherwise each make their own, and the first to finish would end the "exporting" state while
// the second still ran. So the document keeps at most one run: the first subscription starts
// it, later ones join it, and all hear the same GIF or the same error.
//
// The GIF is made on the worker pool; everything else (the subscribers, the end) happens on the
// main thread. When every subscriber has gone before the end, the run is cancelled, which stops
// the decoding. Either way `ended` runs exactly once, before any subscriber hears the result:
// with the GIF when there is one, with nullptr after a failure or a cancel.
class GifExportRun : public std::enable_shared_from_this<GifExportRun> {
public:
    using Ended = std::function<void(const QByteArray* gif)>;

    // Starts making `gif` (a cold signal, subscribed on `pool`).
    static std::shared_ptr<GifExportRun> start(const Signal<QByteArray>& gif, WorkerPool& pool,
                                               Ended ended);
    ~GifExportRun();
    GifExportRun(const GifExportRun&) = delete;
    GifExportRun& operator=(const GifExportRun&) = delete;

    // `subscriber` hears the result when the run ends (at once when it has ended).
    void join(const Subscriber<QByteArray>& subscriber);

    // Stops the run and fails the subscribers still waiting with `error`; `ended` is not called
    // (the owner is going away).
    void abandon(const Error& error);

    bool hasEnded() const { return m_state != State::Running; }

private:
    enum class State { Running, Succeeded, Failed };

    explicit GifExportRun(Ended ended) : m_ended(std::move(ended)) {}
    void finish(std::optional<QByteArray> gif, const Error& error);
    void deliver(const Subscriber<QByteArray>& subscriber) const;
    // A subscriber's subscription ended (it heard the result, or it was disposed).
    void left(const Disposable& subscription);

    Ended m_ended;
    State m_state = State::Running;
    std::optional<QByteArray> m_gif;
    Error m_error;
    Disposable m_work;
    std::vector<Subscriber<QByteArray>> m_subscribers;
};

} // namespace scrivlet
