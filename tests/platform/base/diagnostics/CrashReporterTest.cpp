// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/diagnostics/CrashReporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace scrivlet;

namespace {

// A log comes back only when exactly one crash-*.log exists. With none or several, the empty
// result makes the startsWith checks fail.
QByteArray crashLog(const QString& folder)
{
    const QStringList logs = QDir(folder).entryList({QStringLiteral("crash-*.log")}, QDir::Files);
    if (logs.size() != 1)
        return {};
    QFile file(QDir(folder).filePath(logs.first()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[noreturn]] void throwUncaught()
{
    throw std::runtime_error("the picture ran away");
}

// An exception that leaves a function that may not throw ends the program at once, as one that
// nobody catches does; the test framework would catch any other.
void callWithoutExceptions(void (*function)()) noexcept
{
    // An exception escaping a noexcept function calls std::terminate, which aborts by default.
    // This is why the log is expected to name SIGABRT.
    function();
}

// Each crash happens in a child process of its own (a death test); the log it leaves is read here.
TEST(CrashReporterDeathTest, AFatalSignalLeavesALogWithABacktrace)
{
    // The temporary folder belongs to the parent. The dying child writes into it, and the parent
    // reads the log afterwards.
    QTemporaryDir folder;
    // The "crashes" folder does not exist beforehand, so start() is expected to create it.
    const QString crashes = folder.filePath(QStringLiteral("crashes"));
    // The empty pattern accepts any output on stderr, so the child only has to die.
    EXPECT_DEATH(
        {
            CrashReporter::start(crashes);
            std::raise(SIGSEGV);
        },
        "");
    const QByteArray log = crashLog(crashes);
    EXPECT_TRUE(log.startsWith("Scrivlet crashed: SIGSEGV\nBacktrace:\n")) << log.toStdString();
    EXPECT_GT(log.count('\n'), 3) << "frames follow";
    // The crash folder must have no read bits for group or others.
    EXPECT_EQ(QFile::permissions(crashes) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(CrashReporterDeathTest, AnUncaughtExceptionIsNamedBeforeTheBacktrace)
{
    QTemporaryDir folder;
    const QString crashes = folder.filePath(QStringLiteral("crashes"));
    EXPECT_DEATH(
        {
            CrashReporter::start(crashes);
            callWithoutExceptions(throwUncaught);
        },
        "");
    const QByteArray log = crashLog(crashes);
    // The exception's message is expected first, followed by the signal line.
    EXPECT_TRUE(
        log.startsWith("Uncaught exception: the picture ran away\nScrivlet crashed: SIGABRT"))
        << log.toStdString();
}

TEST(CrashReporter, RemoteLogLinesStayInALocalFile)
{
    QTemporaryDir folder;
    CrashReporter::start(folder.path());
    CrashReporter::remoteLog(QStringLiteral("upload started"));
    CrashReporter::remoteLog(QStringLiteral("upload finished"));
    QFile file(folder.filePath(QStringLiteral("remote.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Splitting text that ends in a newline leaves an empty last element, so three parts mean
    // exactly two whole lines.
    ASSERT_EQ(lines.size(), 3);
    // Only the end of each line is checked, starting after a space.
    EXPECT_TRUE(lines[0].endsWith(" upload started"));
    EXPECT_TRUE(lines[1].endsWith(" upload finished"));
}

TEST(CrashReporter, RemoteLogLinesFromManyThreadsStayWholeAndTheLogStaysBounded)
{
    QTemporaryDir folder;
    CrashReporter::start(folder.path());
    const QString line = QStringLiteral("frame dropped ") + QString(200, QLatin1Char('x'));
    // Enough lines to pass the bound more than once.
    const int perThread = int(CrashReporter::kMaxRemoteLogBytes / 230);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < perThread; ++i)
                CrashReporter::remoteLog(line);
        });
    for (std::thread& writer : writers)
        writer.join();
    qint64 total = 0;
    // Text that has rolled over is expected in remote.log.old.
    for (const QString& name : {QStringLiteral("remote.log"), QStringLiteral("remote.log.old")}) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Each file may exceed the bound by up to 300 bytes, room for one line written past it.
        EXPECT_LE(file.size(), CrashReporter::kMaxRemoteLogBytes + 300);
        total += file.size();
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The empty part after the final newline is skipped. Every other line must be whole, with
        // no interleaving from another thread.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            ASSERT_TRUE(lines[i].endsWith(line.toUtf8()))
                << "a torn line in " << name.toStdString();
    }
    // A total above the bound shows that both files were in use.
    EXPECT_GT(total, CrashReporter::kMaxRemoteLogBytes);
}

} // namespace
