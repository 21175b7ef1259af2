// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QTemporaryDir>

namespace scrivlet::e2e {

// The desktop's keyring for the real program: gnome-keyring-daemon on the session bus, its
// keyrings in a folder of its own, unlocked with a test password on its standard input so no
// prompt ever shows. It holds the Secret Service name from start() until it goes; the next
// journey starts a new one with empty keyrings.
class SecretService {
public:
    static constexpr int kWaitMs = 20000;

    SecretService() = default;
    ~SecretService();
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    // Whether the daemon is installed here.
    static bool isInstalled();
    // Starts the daemon and waits until it owns org.freedesktop.secrets; answers whether it does.
    bool start();
    // Ends the daemon by its process id and waits until its name is free again.
    void stop();

private:
    QTemporaryDir m_dataHome;
    QProcess m_daemon;
};

} // namespace scrivlet::e2e
