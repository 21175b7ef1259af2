// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <utility>
#include <vector>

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

    // ---- Before start(): how the program's world differs from the test's
    // Removes the settings file, so the next start is the program's very first one.
    void forgetSettings() const;
    // Adds string settings to the settings file (rewritten with them; forgetSettings() undoes
    // it).
    void addSettings(const std::vector<std::pair<QString, QString>>& settings);
    // Sets (or, with a null value, removes) an environment variable of the program.
    void setEnvironment(const QString& name, const QString& value);
    // Puts `folder` first on the program's PATH.
    void prependToPath(const QString& folder);
    // Shows the program `source` in place of the machine's file or folder `target` (the
    // trusted certificates, the host names), for its process alone: it runs in a mount
    // namespace of its own where `source` is bound over `target`. Needs the right to make one
    // (root, or unprivileged user namespaces); canBindFiles() says whether this machine gives it.
    void bindFile(const QString& source, const QString& target);
    static bool canBindFiles();

private:
    void prepare(QProcess& process) const;
    void writeSettings() const;
    // The program and its arguments as they are run: directly, or through the binds.
    std::pair<QString, QStringList> command(const QStringList& arguments) const;

    QTemporaryDir m_home;
    std::vector<std::pair<QString, QString>> m_settings;
    std::vector<std::pair<QString, QString>> m_binds;
    QProcessEnvironment m_environment;
    std::unique_ptr<QProcess> m_process;
    qint64 m_pid = 0;
};

} // namespace scrivlet::e2e
