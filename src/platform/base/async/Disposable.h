// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace scrivlet {

// The handle of one running piece of work: disposing it asks the work to stop and runs the
// clean-ups registered on it. Copies share one state, so the handle a caller keeps and the one
// the work polls are the same; every member is safe to call from any thread.
//
// Work that runs long (decoding a movie, encoding frames) polls isDisposed() between steps, so
// disposal is a request, not an interruption: it never waits for the work to notice.
class Disposable {
public:
    using Cleanup = std::function<void()>;

    // A live handle.
    Disposable();

    // Marks the handle disposed and runs every clean-up once, the latest added first, on the
    // calling thread. Later calls do nothing.
    void dispose() const;
    bool isDisposed() const;

    // Runs `cleanup` when the handle is disposed, or at once when it already is.
    void addCleanup(Cleanup cleanup) const;
    // Disposing this handle disposes `child` too (not the other way round).
    void add(const Disposable& child) const;

    // Whether both handles are the same one.
    bool operator==(const Disposable& other) const { return m_state == other.m_state; }

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace scrivlet
