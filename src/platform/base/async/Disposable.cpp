// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/async/Disposable.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace scrivlet {

// State is shared by every copy of the handle. The mutex guards the list and the change to
// disposed, while the atomic lets isDisposed() read without locking.
struct Disposable::State {
    std::mutex mutex;
    std::atomic<bool> disposed{false};
    std::vector<Cleanup> cleanups;
};

Disposable::Disposable() : m_state(std::make_shared<State>()) {}

void Disposable::dispose() const
{
    std::vector<Cleanup> cleanups;
    {
        std::lock_guard lock(m_state->mutex);
        // Only the first call sees false and takes the list, so each clean-up runs once.
        if (m_state->disposed.exchange(true))
            return;
        cleanups.swap(m_state->cleanups);
    }
    // Outside the lock: a clean-up may dispose other handles, or add to this one (which then runs
    // at once).
    for (auto it = cleanups.rbegin(); it != cleanups.rend(); ++it)
        (*it)();
}

bool Disposable::isDisposed() const
{
    return m_state->disposed.load();
}

void Disposable::addCleanup(Cleanup cleanup) const
{
    if (!cleanup)
        return;
    {
        std::lock_guard lock(m_state->mutex);
        // This check shares a lock with dispose's exchange, so a clean-up is either taken by that
        // swap or run below, never lost.
        if (!m_state->disposed.load()) {
            m_state->cleanups.push_back(std::move(cleanup));
            return;
        }
    }
    cleanup();
}

void Disposable::add(const Disposable& child) const
{
    if (child == *this)
        return;
    // The lambda keeps a copy of child, and with it child's state, alive until this handle is
    // disposed.
    addCleanup([child] { child.dispose(); });
}

} // namespace scrivlet
