// SPDX-License-Identifier: GPL-3.0-or-later
#include "HeadlessWeston.h"

#include "../platform/DesktopTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

#include <signal.h>

namespace scrivlet::e2e {

namespace {

// How long weston gets to start, to open its socket, and to end after each signal.
constexpr int kStartMs = 20000;
const QString kSocket = QStringLiteral("scrivlet-e2e");

} // namespace

// Each check returns early with m_failure set, so m_display is filled only after weston runs and
// its socket exists.
HeadlessWeston::HeadlessWeston()
{
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty()) {
        m_failure = QStringLiteral("weston is not installed");
        return;
    }
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    if (platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty()) {
        m_failure = QStringLiteral("Qt's Wayland platform is not installed (no libqwayland* in %1)")
                        .arg(platforms.path());
        return;
    }
    if (!m_runtime.isValid()) {
        m_failure = QStringLiteral("no temporary folder for weston");
        return;
    }
    // Only the owner may use the runtime folder, as Wayland compositors expect of XDG_RUNTIME_DIR.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    // Weston would open a window on the X server of the test's desktop otherwise.
    environment.remove(QStringLiteral("DISPLAY"));
    // Without WAYLAND_DISPLAY, weston cannot take up an outer Wayland session; with the headless
    // back end named, it opens no window anywhere.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_weston.setProcessEnvironment(environment);
    // Merged channels let readAll() below report weston's error output together with its normal
    // output.
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    m_weston.start(weston, {QStringLiteral("--backend=headless-backend.so"),
                            QStringLiteral("--socket=") + kSocket, QStringLiteral("--idle-time=0"),
                            QStringLiteral("--width=1024"), QStringLiteral("--height=768")});
    if (!m_weston.waitForStarted(kStartMs)) {
        m_failure = QStringLiteral("weston did not start: %1").arg(m_weston.errorString());
        return;
    }
    const QString socket = m_runtime.filePath(kSocket);
    // The wait also ends if weston quits before the socket appears, so a crash is caught at once;
    // the state test below tells the two cases apart.
    const bool listening = test::waitUntil(
        [&] { return m_weston.state() != QProcess::Running || QFileInfo::exists(socket); },
        kStartMs);
    if (!listening || m_weston.state() != QProcess::Running) {
        m_failure = QStringLiteral("weston did not open its display: %1")
                        .arg(QString::fromLocal8Bit(m_weston.readAll()).trimmed());
        return;
    }
    m_display = socket;
}

HeadlessWeston::~HeadlessWeston()
{
    // Nothing to end when weston never started or has already exited.
    if (m_weston.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_weston.processId()), SIGTERM);
    // If weston does not end within kStartMs of SIGTERM, SIGKILL follows.
    if (!m_weston.waitForFinished(kStartMs)) {
        ::kill(pid_t(m_weston.processId()), SIGKILL);
        m_weston.waitForFinished(kStartMs);
    }
}

} // namespace scrivlet::e2e
