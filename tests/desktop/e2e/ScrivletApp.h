// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace scrivlet::e2e {

// The real program, built as a person runs it, in a home of its own: HOME and the XDG folders
// (settings in config/scrivlet/defaults.plist, drafts in data/scrivlet/Drafts, the single-instance
// channel in runtime/) start empty for each ScrivletApp and go with it. Everything else comes from
// the desktop session the test runs in (the display, the session bus).
//
// One process is "the" running program; start() begins it (again, after it ended: the home
// stays, so drafts and settings carry over as across a restart). Another launch while it runs
// is launchAgain(). The program is ended only by its process id: signal(), or end() at the end
// of a test.
class ScrivletApp {
public:
    ScrivletApp();
    ~ScrivletApp();
    ScrivletApp(const ScrivletApp&) = delete;
    ScrivletApp& operator=(const ScrivletApp&) = delete;

    // A path inside the home.
    QString path(const QString& relative) const;
    // Writes a PNG of one colour into the home and answers its path.
    QString writePicture(const QString& name, QSize size, const QColor& color) const;
    // The draft files of the open documents.
    QStringList drafts() const;

    // Starts the program with `arguments`; fails the test when it does not start.
    void start(const QStringList& arguments = {});
    qint64 pid() const { return m_pid; }
    bool isRunning() const;
    // Waits until the program has ended; false when it still runs after `timeoutMs`.
    bool waitForExit(int timeoutMs);
    // How it ended (after waitForExit): a normal exit with its status, or killed by a signal.
    bool exitedNormally() const;
    int exitCode() const;
    // Sends `signalNumber` to the program's process id.
    void signal(int signalNumber) const;
    // Ends the program if it still runs: SIGTERM, and SIGKILL if that is not enough.
    void end();

    // A second launch with `arguments` while the program runs, as from a shell or a file
    // manager; answers its exit status, or -1 when it did not end within `timeoutMs`.
    int launchAgain(const QStringList& arguments, int timeoutMs);

private:
    void prepare(QProcess& process) const;
    void writeSettings() const;

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
};

} // namespace scrivlet::e2e
