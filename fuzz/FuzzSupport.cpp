// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include "platform/base/concurrency/WorkerPool.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace scrivlet::fuzz {

namespace {

class IdlePool final : public WorkerPool {
public:
    void start(QObject*, Task) override {}
    void waitForDone() override {}
};

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
}

} // namespace

void startApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept for the whole run; the folder goes when the process ends normally.
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("runtime")).toUtf8());
    QDir().mkpath(home.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Hostile inputs make readers log their refusals; thousands of lines a second would only
    // slow the run down and bury libFuzzer's own report. Fatal messages still get through.
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "scrivlet-fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt drops its font caches on the floor when the application goes, and the
    // leak checker would take that for a leak of the last input.
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

WorkerPool& idlePool()
{
    static IdlePool pool;
    return pool;
}

QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void require(bool ok, const char* rule, const QString& detail)
{
    if (ok)
        return;
    std::fprintf(stderr, "\nBROKEN RULE: %s\n%s\n", rule, qPrintable(detail));
    std::abort();
}

} // namespace scrivlet::fuzz

// fontconfig keeps a few blocks of its configuration only through pointers the leak checker
// cannot see; they are made once, when the first text is measured, and are not ours to mend.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
