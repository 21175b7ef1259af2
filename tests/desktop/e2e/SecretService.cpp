// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretService.h"

#include "../platform/DesktopTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QStandardPaths>

namespace scrivlet::e2e {

namespace {

const QString kName = QStringLiteral("org.freedesktop.secrets");

bool nameTaken()
{
    // Asks the session bus itself whether any process owns the name; value() waits for its reply.
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kName).value();
}

} // namespace

SecretService::~SecretService()
{
    stop();
}

bool SecretService::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty();
}

bool SecretService::start()
{
    // Refuses when another keyring already owns the name, since the program would then talk to it
    // rather than to this one.
    if (!m_dataHome.isValid() || nameTaken())
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The daemon keeps its keyrings under the data folder; the user's is shared with other
    // sessions, where a keyring of another password would stay locked.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
    m_daemon.setProcessEnvironment(environment);
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Only the daemon's errors reach the test's output; its standard output is discarded.
    m_daemon.setStandardOutputFile(QProcess::nullDevice());
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(kWaitMs))
        return false;
    // With --unlock the daemon reads the keyring password from standard input; closing the channel
    // ends that input.
    m_daemon.write("journey-keyring-password");
    m_daemon.closeWriteChannel();
    return test::waitUntil([] { return nameTaken(); }, kWaitMs);
}

void SecretService::stop()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(kWaitMs)) {
        m_daemon.kill();
        m_daemon.waitForFinished(kWaitMs);
    }
    // Waits for the name to be released, so a following start() does not find it taken and refuse;
    // the outcome is not checked.
    test::waitUntil([] { return !nameTaken(); }, kWaitMs);
}

} // namespace scrivlet::e2e
