// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Disposable.h"
#include "platform/base/async/Observer.h"

#include <memory>
#include <mutex>

namespace scrivlet {

// The side of one subscription that the work sees: it sends values and one terminal event, and
// polls isDisposed() to learn that nobody listens any more.
//
// The rules of a signal are kept here rather than trusted to every piece of work: nothing is
// passed on after a terminal event or after disposal, and a terminal event disposes the
// subscription, so its clean-ups run whichever way it ends (error, completion or disposal).
// Events are handed on one at a time, even when several threads send.
//
// Copies share one state; the work may keep a copy on another thread.
template <typename T> class Subscriber {
public:
    Subscriber(Observer<T> observer, Disposable disposable)
        : m_state(std::make_shared<State>(std::move(observer), std::move(disposable)))
    {
    }

    void sendNext(const T& value) const
    {
        std::lock_guard lock(m_state->mutex);
        if (isEnded() || !m_state->observer.next)
            return;
        m_state->observer.next(value);
    }

    void sendError(const Error& error) const
    {
        end([&](Observer<T>& o) {
            if (o.error)
                o.error(error);
        });
    }

    void sendCompleted() const
    {
        end([](Observer<T>& o) {
            if (o.completed)
                o.completed();
        });
    }

    // True once the subscription ended: disposed by its owner, or after a terminal event.
    bool isDisposed() const { return m_state->disposable.isDisposed(); }
    const Disposable& disposable() const { return m_state->disposable; }

private:
    struct State {
        State(Observer<T> o, Disposable d) : observer(std::move(o)), disposable(std::move(d)) {}
        // Recursive so that an observer may send to the same subscription from inside a call.
        std::recursive_mutex mutex;
        Observer<T> observer;
        Disposable disposable;
        bool terminated = false;
    };

    bool isEnded() const { return m_state->terminated || m_state->disposable.isDisposed(); }

    template <typename Deliver> void end(Deliver deliver) const
    {
        Observer<T> observer;
        {
            std::lock_guard lock(m_state->mutex);
            if (isEnded())
                return;
            m_state->terminated = true;
            deliver(m_state->observer);
            // The observer's captures (often the next stage) are let go now rather than when the
            // last copy of this subscriber goes.
            observer = std::move(m_state->observer);
        }
        m_state->disposable.dispose();
    }

    std::shared_ptr<State> m_state;
};

} // namespace scrivlet
