// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace scrivlet::e2e {

// A Wayland desktop with no screen: weston's headless back end, in a runtime folder of its own,
// started here and ended by its process id when this goes. Where it cannot start (weston or
// Qt's Wayland platform is missing, or weston gives up), failure() says why.
class HeadlessWeston {
public:
    HeadlessWeston();
    ~HeadlessWeston();
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    // Why there is no desktop; empty when there is one.
    QString failure() const { return m_failure; }
    // The display's socket as a full path: a client whose runtime folder is another still
    // finds it through WAYLAND_DISPLAY.
    QString display() const { return m_display; }

private:
    QTemporaryDir m_runtime;
    QProcess m_weston;
    QString m_display;
    QString m_failure;
};

} // namespace scrivlet::e2e
