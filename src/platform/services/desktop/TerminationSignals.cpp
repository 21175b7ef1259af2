// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/TerminationSignals.h"

#include "platform/base/core/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace scrivlet {

namespace {

const QString kCategory = QStringLiteral("scrivlet.desktop");

// The end the handler writes to; -1 while no TerminationSignals is installed.
volatile std::sig_atomic_t g_writeEnd = -1;

void onSignal(int signal)
{
    // Only what is safe in a signal handler: one write, and errno left as it was found. The
    // socket never blocks; when it is full a byte is already waiting, which is enough.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(Handler requested) : m_requested(std::move(requested))
{
    if (g_writeEnd != -1) {
        Log::warning(kCategory, QStringLiteral("The termination signals are taken already"));
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_sockets.data()) !=
        0) {
        Log::warning(kCategory, QStringLiteral("Cannot watch the termination signals: %1")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_sockets = {-1, -1};
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_sockets[1], QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readSignals(); });
    g_writeEnd = m_sockets[0];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the program carries on until the event loop gets there.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &action, &m_previous[i]);
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (m_installed) {
        for (size_t i = 0; i < handledSignals.size(); ++i)
            ::sigaction(handledSignals[i], &m_previous[i], nullptr);
        g_writeEnd = -1;
    }
    m_notifier.reset();
    for (const int socket : m_sockets) {
        if (socket != -1)
            ::close(socket);
    }
}

void TerminationSignals::readSignals()
{
    std::array<unsigned char, 16> bytes{};
    for (;;) {
        const ssize_t count = ::read(m_sockets[1], bytes.data(), bytes.size());
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = bytes[size_t(i)];
            Log::info(kCategory, QStringLiteral("Ending on signal %1").arg(signal));
            if (m_requested)
                m_requested(signal);
        }
    }
}

} // namespace scrivlet
