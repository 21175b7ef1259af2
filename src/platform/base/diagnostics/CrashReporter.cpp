// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/diagnostics/CrashReporter.h"

#include "platform/base/files/PrivateFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <array>
#include <csignal>
#include <cstring>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace scrivlet {

namespace {

// Everything the signal handler needs is prepared before a crash: it may only call functions
// that are safe in a signal handler (open, write, backtrace_symbols_fd once loaded).
constexpr size_t kPathCapacity = 4096;
std::array<char, kPathCapacity> g_crashPath{};
QString g_folder;
// The remote log is written from any thread (a recording's queue among them): one writer at a
// time, and the folder read under the same lock as start() sets it.
QMutex g_remoteLogMutex;
bool g_started = false;
std::terminate_handler g_previousTerminate = nullptr;
constexpr std::array kSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void writeText(int fd, const char* text)
{
    if (!text)
        return;
    // Nothing can be done about a failed write while the program is dying.
    [[maybe_unused]] const ssize_t written = ::write(fd, text, std::strlen(text));
}

const char* signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "signal";
    }
}

int openCrashLog()
{
    return ::open(g_crashPath.data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void fatalSignal(int signal)
{
    const int fd = openCrashLog();
    if (fd >= 0) {
        writeText(fd, "Scrivlet crashed: ");
        writeText(fd, signalName(signal));
        writeText(fd, "\nBacktrace:\n");
        std::array<void*, 128> frames{};
        const int count = ::backtrace(frames.data(), int(frames.size()));
        ::backtrace_symbols_fd(frames.data(), count, fd);
        ::close(fd);
    }
    // Die of the same signal, so the system's own crash handling still sees it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// An exception nobody caught: its text goes into the log before the abort that follows.
void uncaughtException()
{
    const int fd = openCrashLog();
    if (fd >= 0) {
        writeText(fd, "Uncaught exception: ");
        try {
            if (const std::exception_ptr current = std::current_exception())
                std::rethrow_exception(current);
            writeText(fd, "(none)");
        } catch (const std::exception& e) {
            writeText(fd, e.what());
        } catch (...) {
            writeText(fd, "(not a std::exception)");
        }
        writeText(fd, "\n");
        ::close(fd);
    }
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

} // namespace

void CrashReporter::start(const QString& folder)
{
    if (!PrivateFolder::ensure(folder))
        return;
    {
        const QMutexLocker lock(&g_remoteLogMutex);
        g_folder = folder;
    }
    const QString name =
        QStringLiteral("crash-%1-%2.log")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(::getpid());
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    if (size_t(path.size()) >= kPathCapacity)
        return;
    std::memcpy(g_crashPath.data(), path.constData(), size_t(path.size()) + 1);
    // backtrace() loads its unwinder on first use, which is not safe inside a handler.
    std::array<void*, 1> warmUp{};
    ::backtrace(warmUp.data(), 1);
    if (!g_started) {
        for (const int signal : kSignals)
            std::signal(signal, fatalSignal);
        g_previousTerminate = std::set_terminate(uncaughtException);
    }
    g_started = true;
}

bool CrashReporter::isStarted()
{
    return g_started;
}

QString CrashReporter::defaultFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(state).filePath(QStringLiteral("scrivlet/crashes"));
}

void CrashReporter::remoteLog(const QString& line)
{
    const QMutexLocker lock(&g_remoteLogMutex);
    if (g_folder.isEmpty())
        return;
    const QDir folder(g_folder);
    const QString path = folder.filePath(QStringLiteral("remote.log"));
    // A log that grows without end (a recording dropping every frame) would fill the disk: past
    // its bound it becomes remote.log.old, replacing the previous one, and a new one starts.
    if (QFileInfo(path).size() >= kMaxRemoteLogBytes) {
        const QString old = folder.filePath(QStringLiteral("remote.log.old"));
        QFile::remove(old);
        QFile::rename(path, old);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' +
               line.toUtf8() + '\n');
}

} // namespace scrivlet
