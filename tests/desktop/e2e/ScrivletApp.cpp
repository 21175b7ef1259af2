// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrivletApp.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace scrivlet::e2e {

namespace {

constexpr int kStartMs = 20000;
constexpr int kEndMs = 10000;

// The namespace binds: as root a mount namespace alone; otherwise in a user namespace of its
// own as well, where the test's user may mount.
QStringList unshareArguments()
{
    QStringList arguments{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                          QStringLiteral("private")};
    if (::geteuid() != 0)
        arguments << QStringLiteral("--map-root-user");
    return arguments;
}

QString xmlEscaped(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

ScrivletApp::ScrivletApp() : m_environment(QProcessEnvironment::systemEnvironment())
{
    EXPECT_TRUE(m_home.isValid()) << "no temporary folder for the program's home";
    // The test's own main points fontconfig at a file of its own; the program finds its fonts
    // as it does for a person.
    m_environment.remove(QStringLiteral("FONTCONFIG_FILE"));
    m_environment.insert(QStringLiteral("HOME"), m_home.path());
    const std::pair<const char*, const char*> folders[] = {
        {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},      {"XDG_STATE_HOME", "state"},
        {"XDG_CACHE_HOME", "cache"},   {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto& [variable, folder] : folders) {
        const QString path = m_home.filePath(QString::fromLatin1(folder));
        EXPECT_TRUE(QDir().mkpath(path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment.insert(QString::fromLatin1(variable), path);
    }
    writeSettings();
}

ScrivletApp::~ScrivletApp()
{
    end();
}

// The first start greets a new user with windows of its own (the notice of the program's new
// name, the welcome window), which would take the focus from the editor a journey drives. A
// person sees them once; the journeys start as on every later day.
void ScrivletApp::writeSettings() const
{
    QDir().mkpath(path(QStringLiteral("config/scrivlet")));
    QFile file(path(QStringLiteral("config/scrivlet/defaults.plist")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray entries;
    for (const auto& [key, value] : m_settings) {
        entries += "  <key>" + xmlEscaped(key).toUtf8() + "</key><string>" +
                   xmlEscaped(value).toUtf8() + "</string>\n";
    }
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n<dict>\n"
               "  <key>kShownRenamedAppMessageKey</key><true/>\n"
               "  <key>userWantsOnboardingHidden</key><true/>\n" +
               entries + "</dict>\n</plist>\n");
}

void ScrivletApp::forgetSettings() const
{
    const QString file = path(QStringLiteral("config/scrivlet/defaults.plist"));
    EXPECT_TRUE(!QFile::exists(file) || QFile::remove(file)) << file.toStdString();
}

void ScrivletApp::addSettings(const std::vector<std::pair<QString, QString>>& settings)
{
    m_settings.insert(m_settings.end(), settings.begin(), settings.end());
    writeSettings();
}

void ScrivletApp::setEnvironment(const QString& name, const QString& value)
{
    if (value.isNull())
        m_environment.remove(name);
    else
        m_environment.insert(name, value);
}

void ScrivletApp::prependToPath(const QString& folder)
{
    const QString path = m_environment.value(QStringLiteral("PATH"));
    m_environment.insert(QStringLiteral("PATH"),
                         path.isEmpty() ? folder : folder + QLatin1Char(':') + path);
}

void ScrivletApp::bindFile(const QString& source, const QString& target)
{
    m_binds.emplace_back(source, target);
}

bool ScrivletApp::canBindFiles()
{
    static const bool can = [] {
        QProcess probe;
        probe.start(QStringLiteral("unshare"), unshareArguments() << QStringLiteral("true"));
        return probe.waitForFinished(kStartMs) && probe.exitStatus() == QProcess::NormalExit &&
               probe.exitCode() == 0;
    }();
    return can;
}

std::pair<QString, QStringList> ScrivletApp::command(const QStringList& arguments) const
{
    if (m_binds.empty())
        return {QStringLiteral(SCRIVLET_APP), arguments};
    // unshare and the shell each replace themselves with the next program, so the process id
    // the test knows stays the program's own.
    QStringList line = unshareArguments();
    line << QStringLiteral("sh") << QStringLiteral("-c")
         << QStringLiteral("set -e; while [ \"$1\" != -- ]; do mount --bind \"$1\" \"$2\"; "
                           "shift 2; done; shift; exec \"$@\"")
         << QStringLiteral("scrivlet-binds");
    for (const auto& [source, target] : m_binds)
        line << source << target;
    line << QStringLiteral("--") << QStringLiteral(SCRIVLET_APP) << arguments;
    return {QStringLiteral("unshare"), line};
}

QString ScrivletApp::path(const QString& relative) const
{
    return m_home.filePath(relative);
}

QString ScrivletApp::writePicture(const QString& name, QSize size, const QColor& color) const
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    // 72 dpi, as a capture of a screen at scale 1: one pixel of the picture on one of the screen.
    constexpr int kDotsPerMeter = 2835;
    picture.setDotsPerMeterX(kDotsPerMeter);
    picture.setDotsPerMeterY(kDotsPerMeter);
    const QString file = path(name);
    EXPECT_TRUE(picture.save(file, "PNG")) << file.toStdString();
    return file;
}

QStringList ScrivletApp::drafts() const
{
    return QDir(path(QStringLiteral("data/scrivlet/Drafts"))).entryList(QDir::Files);
}

void ScrivletApp::prepare(QProcess& process) const
{
    process.setProcessEnvironment(m_environment);
    process.setWorkingDirectory(m_home.path());
    // The program's log lands in the test's output, next to the step that wrote it.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
}

void ScrivletApp::start(const QStringList& arguments)
{
    ASSERT_FALSE(isRunning()) << "the program already runs";
    m_process = std::make_unique<QProcess>();
    prepare(*m_process);
    const auto [program, line] = command(arguments);
    m_process->start(program, line);
    ASSERT_TRUE(m_process->waitForStarted(kStartMs))
        << "scrivlet did not start: " << m_process->errorString().toStdString();
    m_pid = m_process->processId();
}

bool ScrivletApp::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

bool ScrivletApp::waitForExit(int timeoutMs)
{
    if (!isRunning())
        return true;
    return m_process->waitForFinished(timeoutMs);
}

bool ScrivletApp::exitedNormally() const
{
    return m_process && !isRunning() && m_process->exitStatus() == QProcess::NormalExit;
}

int ScrivletApp::exitCode() const
{
    return m_process ? m_process->exitCode() : -1;
}

void ScrivletApp::signal(int signalNumber) const
{
    ASSERT_TRUE(isRunning()) << "the program does not run";
    ASSERT_EQ(::kill(pid_t(m_pid), signalNumber), 0);
}

void ScrivletApp::end()
{
    if (!isRunning())
        return;
    ::kill(pid_t(m_pid), SIGTERM);
    if (m_process->waitForFinished(kEndMs))
        return;
    ::kill(pid_t(m_pid), SIGKILL);
    m_process->waitForFinished(kEndMs);
}

int ScrivletApp::launchAgain(const QStringList& arguments, int timeoutMs)
{
    QProcess second;
    prepare(second);
    const auto [program, line] = command(arguments);
    second.start(program, line);
    if (!second.waitForFinished(timeoutMs)) {
        second.kill();
        second.waitForFinished(kEndMs);
        return -1;
    }
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

} // namespace scrivlet::e2e
