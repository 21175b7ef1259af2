// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <csignal>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace scrivlet {

// Turns the signals by which the system asks a program to end (SIGTERM at logout and shutdown,
// SIGINT from the terminal, SIGHUP when the terminal goes) into a call on the main thread, so
// the program can end in order instead of dying where it stands. The handler only writes the
// signal's number to one end of a socket pair, which is safe in a signal handler; the event loop
// reads the other end and calls `requested` there.
//
// One at a time in a process; when it goes, the signals are handled as before it came. Make and
// destroy it on the main thread.
class TerminationSignals {
public:
    static constexpr std::array<int, 3> handledSignals{SIGTERM, SIGINT, SIGHUP};

    using Handler = std::function<void(int signal)>;
    explicit TerminationSignals(Handler requested);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the signals could not be taken over (another one is installed, or the socket
    // pair could not be made); they then keep their previous handling.
    bool isInstalled() const { return m_installed; }

private:
    void readSignals();

    Handler m_requested;
    bool m_installed = false;
    std::array<int, 2> m_sockets{-1, -1};
    std::array<struct sigaction, handledSignals.size()> m_previous{};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace scrivlet
