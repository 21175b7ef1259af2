// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace scrivlet {

// The counted lock an editor window takes while an upload or a GIF runs: the window's content is
// dimmed (black at 30 %) under a view that takes every click and key, the toolbar is disabled,
// and the window refuses to close. Locks nest; only the first builds the dimming view and only
// the last release removes it. A release without a lock does nothing.
//
// The overlay messages shown after the lock sit above the dimming view, so "Uploading" stays
// readable.
class UILock {
public:
    UILock() = default;
    ~UILock();
    UILock(const UILock&) = delete;
    UILock& operator=(const UILock&) = delete;

    bool isLocked() const { return m_count > 0; }
    unsigned count() const { return m_count; }

    // Takes the lock; the first one dims `content` and disables `toolbar` (either may be null).
    void lock(QWidget* content, QWidget* toolbar);
    // Gives one lock back. The last one runs `beforeRelease` first, then lifts the dimming and
    // enables the toolbar again. Answers whether that was the last.
    bool unlock(const std::function<void()>& beforeRelease = {});

    // The dimming view while locked.
    QWidget* dimmingView() const { return m_dimming.data(); }

private:
    void release();

    unsigned m_count = 0;
    QPointer<QWidget> m_dimming;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_focus;
};

} // namespace scrivlet
