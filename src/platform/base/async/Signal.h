// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Disposable.h"
#include "platform/base/async/Observer.h"
#include "platform/base/async/Subscriber.h"
#include "platform/base/concurrency/ThreadHandOff.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/base/core/Error.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace scrivlet {

template <typename T> class Signal;

namespace detail {
template <typename S> struct SignalValue;
template <typename U> struct SignalValue<Signal<U>> {
    using type = U;
};

// Events on their way to the main thread mark their hand-offs on this one address: the queued
// call that carries an event cannot be read for a token of its own before the hand-off is taken.
inline char mainThreadDeliveries = 0;
} // namespace detail

// A cold stream of results: nothing happens until someone subscribes, and every subscription
// runs the work again from the start. The work gets a Subscriber; it sends values, then an error
// or completion, and polls isDisposed() so that a subscriber who lost interest stops it.
//
// The model's asynchronous operations (export, GIF runs) are written in terms of it, and it holds
// just what they use: map, flattenMap, a background start and delivery on the main thread, with
// the rules of a stream (one terminal event, nothing after it) enforced in Subscriber.
//
// subscribe() runs the work on the calling thread and returns when the work returns; work that
// must not block its caller is started with subscribeOn().
template <typename T> class Signal {
public:
    using ValueType = T;
    using Work = std::function<void(const Subscriber<T>&)>;

    explicit Signal(Work work) : m_work(std::move(work)) {}

    // Sends `value`, then completes.
    static Signal value(T value)
    {
        return Signal([value = std::move(value)](const Subscriber<T>& s) {
            s.sendNext(value);
            s.sendCompleted();
        });
    }
    // Fails with `error` at once.
    static Signal failure(Error error)
    {
        return Signal([error = std::move(error)](const Subscriber<T>& s) { s.sendError(error); });
    }

    // Runs the work for `observer`. Disposing the returned handle stops it.
    Disposable subscribe(Observer<T> observer) const
    {
        Disposable disposable;
        subscribe(std::move(observer), disposable);
        return disposable;
    }
    // The same with the three parts given one by one (any may be empty). Reads better inside
    // classes derived from Observable, whose own Observer hides the one of signals.
    Disposable subscribe(std::function<void(const T&)> next,
                         std::function<void(const Error&)> error = {},
                         std::function<void()> completed = {}) const
    {
        return subscribe(Observer<T>{std::move(next), std::move(error), std::move(completed)});
    }
    // Runs the work under a handle made beforehand, so that the caller (or an enclosing
    // subscription) can dispose it while the work is still running on this thread.
    void subscribe(Observer<T> observer, const Disposable& disposable) const
    {
        if (disposable.isDisposed())
            return;
        m_work(Subscriber<T>(std::move(observer), disposable));
    }

    // Each value passed through `transform`; errors and completion as they come.
    template <typename F> auto map(F transform) const -> Signal<std::invoke_result_t<F, const T&>>
    {
        using U = std::invoke_result_t<F, const T&>;
        return Signal<U>([self = *this, transform](const Subscriber<U>& out) {
            self.subscribe(Observer<T>{[out, transform](const T& v) { out.sendNext(transform(v)); },
                                       [out](const Error& e) { out.sendError(e); },
                                       [out] { out.sendCompleted(); }},
                           child(out.disposable()));
        });
    }

    // Each value starts the signal `next(value)` returns, whose values are passed on. Completes
    // when this signal and every started one have completed; the first error ends everything.
    template <typename F>
    auto flattenMap(F next) const
        -> Signal<typename detail::SignalValue<std::invoke_result_t<F, const T&>>::type>
    {
        using U = typename detail::SignalValue<std::invoke_result_t<F, const T&>>::type;
        return Signal<U>([self = *this, next](const Subscriber<U>& out) {
            // One count for this signal and one for each started signal still running.
            auto running = std::make_shared<std::atomic<int>>(1);
            auto finishOne = [out, running] {
                if (running->fetch_sub(1) == 1)
                    out.sendCompleted();
            };
            auto fail = [out](const Error& e) { out.sendError(e); };
            auto start = [out, running, next, finishOne, fail](const T& value) {
                running->fetch_add(1);
                next(value).subscribe(
                    Observer<U>{[out](const U& u) { out.sendNext(u); }, fail, finishOne},
                    child(out.disposable()));
            };
            self.subscribe(Observer<T>{start, fail, finishOne}, child(out.disposable()));
        });
    }

    // Runs the work again from the start when it fails, up to `attempts` runs in all; the error of
    // the last run is passed on. Values of a failed run have already been passed on, so this
    // suits work that fails before it sends anything (a request). Disposal stops further runs.
    Signal retry(int attempts) const
    {
        return Signal([self = *this, attempts](const Subscriber<T>& out) {
            // Kept by the subscription until it ends, so a run that fails later, on another turn
            // of the event loop, can still start the next one.
            auto run = std::make_shared<std::function<void(int)>>();
            std::weak_ptr<std::function<void(int)>> weakRun = run;
            *run = [self, out, attempts, weakRun](int attempt) {
                auto failed = [out, attempts, attempt, weakRun](const Error& e) {
                    const auto next = weakRun.lock();
                    // A copy runs: the subscription's end lets go of *next while it runs.
                    if (attempt < attempts && next && *next && !out.isDisposed()) {
                        const auto again = *next;
                        again(attempt + 1);
                    } else {
                        out.sendError(e);
                    }
                };
                self.subscribe(Observer<T>{[out](const T& v) { out.sendNext(v); }, failed,
                                           [out] { out.sendCompleted(); }},
                               child(out.disposable()));
            };
            if (out.isDisposed())
                return;
            out.disposable().addCleanup([run] { *run = nullptr; });
            const auto first = *run;
            first(1);
        });
    }

    // The work runs on a thread of `pool` instead of the subscribing thread; subscribe() returns
    // at once. Disposed before it starts, the work never runs.
    Signal subscribeOn(WorkerPool& pool) const
    {
        return Signal([self = *this, pool = &pool](const Subscriber<T>& out) {
            pool->start(nullptr, [self, out] {
                Disposable inner = child(out.disposable());
                self.subscribe(Observer<T>{[out](const T& v) { out.sendNext(v); },
                                           [out](const Error& e) { out.sendError(e); },
                                           [out] { out.sendCompleted(); }},
                               inner);
                return WorkerPool::Delivery();
            });
        });
    }

    // Every event is handed over on the main thread, in the order sent, and dropped if the
    // subscription has been disposed by then. A subscriber on the main thread that disposes
    // therefore hears nothing more.
    Signal deliverOnMainThread() const
    {
        return Signal([self = *this](const Subscriber<T>& out) {
            auto post = [out](std::function<void(const Subscriber<T>&)> event) {
                QCoreApplication* app = QCoreApplication::instance();
                if (!app)
                    return;
                // Marked before the post, since the main thread may run the call before this
                // thread comes back from queuing it, and again after it, since queuing writes
                // the call.
                ThreadHandOff::give(&detail::mainThreadDeliveries);
                QMetaObject::invokeMethod(
                    app,
                    [out, event = std::move(event)] {
                        ThreadHandOff::take(&detail::mainThreadDeliveries);
                        event(out);
                    },
                    Qt::QueuedConnection);
                ThreadHandOff::give(&detail::mainThreadDeliveries);
            };
            self.subscribe(
                Observer<T>{
                    [post](const T& v) { post([v](const Subscriber<T>& s) { s.sendNext(v); }); },
                    [post](const Error& e) {
                        post([e](const Subscriber<T>& s) { s.sendError(e); });
                    },
                    [post] { post([](const Subscriber<T>& s) { s.sendCompleted(); }); }},
                child(out.disposable()));
        });
    }

private:
    // A handle for an inner subscription that `parent` disposes along with itself.
    static Disposable child(const Disposable& parent)
    {
        Disposable inner;
        parent.add(inner);
        return inner;
    }

    Work m_work;
};

} // namespace scrivlet
