// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/XdgAutostart.h"
#include "platform/services/desktop/DesktopEntry.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file simply compares unequal
// to the expected text.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(DesktopEntryTest, ArgumentsAreQuotedAndEscapedByTheDesktopEntryRules)
{
    const struct {
        QString argument;
        QString exec;
    } cases[] = {
        {"/usr/bin/scrivlet", "/usr/bin/scrivlet"},
        {"/opt/My Apps/scrivlet", "\"/opt/My Apps/scrivlet\""},
        {"/opt/100%/scrivlet", "/opt/100%%/scrivlet"},
        {"/a \"b\"/c", "\"/a \\\"b\\\"/c\""},
        {"/a/$HOME/`x`", "\"/a/\\$HOME/\\`x\\`\""},
        {"/a/b\\c", "\"/a/b\\\\c\""},
        {"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntry::execArgument(c.argument), c.exec) << c.argument.toStdString();
    // The string-value escape comes on top: a backslash quoted as \\ is written \\\\.
    EXPECT_EQ(DesktopEntry::execLine({"/a/b\\c", "--x"}), QStringLiteral("\"/a/b\\\\\\\\c\" --x"));
    // Newline and tab become backslash-n and backslash-t, so a value always stays on one line of
    // the entry.
    EXPECT_EQ(DesktopEntry::escapeValue("a\nb\tc"), QStringLiteral("a\\nb\\tc"));
}

TEST(XdgAutostartTest, TheEntryIsWrittenAndRemovedAndIsTheState)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/autostart"));
    // The file is named from the id plus .desktop inside the given folder, which does not exist
    // yet, so setEnabled has to create it.
    XdgAutostart login(QStringLiteral("se.kestov.Vorn-Helper"), QStringLiteral("Scrivlet"),
                       {QStringLiteral("/opt/Scrivlet 2/scrivlet")}, folder);
    EXPECT_EQ(login.filePath(), folder + QStringLiteral("/se.kestov.Vorn-Helper.desktop"));
    // isEnabled follows the entry file: false before anything was written, true once
    // setEnabled(true) wrote it, false again after it was removed.
    EXPECT_FALSE(login.isEnabled());
    // setEnabled returns std::nullopt on success and an error otherwise.
    EXPECT_EQ(login.setEnabled(true), std::nullopt);
    EXPECT_TRUE(login.isEnabled());
    // entry() gives the text without writing it, so this second object on the same folder leaves
    // login's file untouched.
    XdgAutostart percent(QStringLiteral("p"), QStringLiteral("Scrivlet"),
                         {QStringLiteral("/opt/100% sure/scrivlet")}, folder);
    // The percent is doubled inside the quotes as well.
    EXPECT_TRUE(percent.entry().contains("\nExec=\"/opt/100%% sure/scrivlet\"\n"));
    const QByteArray text = readFile(login.filePath());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Scrivlet 2/scrivlet\"\n"));
    EXPECT_TRUE(text.contains("\nX-GNOME-Autostart-enabled=true\n"));
    // Both directions repeat without error: enabling an enabled entry and disabling an absent one
    // still succeed.
    EXPECT_EQ(login.setEnabled(true), std::nullopt) << "turning on twice";
    EXPECT_EQ(login.setEnabled(false), std::nullopt);
    EXPECT_FALSE(login.isEnabled());
    EXPECT_EQ(login.setEnabled(false), std::nullopt) << "turning off twice";
}

TEST(XdgAutostartTest, AFailureToWriteIsReportedAndLeavesItOff)
{
    QTemporaryDir dir;
    // A file where the folder should be.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostart login(QStringLiteral("id"), QStringLiteral("Scrivlet"), {QStringLiteral("/x")},
                       blocker.fileName());
    const auto error = login.setEnabled(true);
    ASSERT_TRUE(error);
    // The error carries a description, and since nothing was written isEnabled stays false.
    EXPECT_FALSE(error->description.isEmpty());
    EXPECT_FALSE(login.isEnabled());
}

// The entry is run by the desktop's own launcher code, which undoes the quoting: whatever the
// path holds, exactly our program runs, with exactly its arguments. (GLib looks for the program
// before it expands "%%", so it cannot start a program whose own path holds "%"; the argument
// shows that "%" stays literal.)
TEST(XdgAutostartTest, TheDesktopsLauncherRunsExactlyTheProgramAtAPathWithSpacesAndQuotes)
{
    // gio launch reads the entry and starts its program the way the desktop would at login.
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed to launch desktop entries";
    QTemporaryDir dir;
    // The folder name holds a space, double quotes, a dollar, backticks and a backslash, each of
    // which the Exec quoting must survive.
    const QString folder = dir.filePath(QStringLiteral("My Apps \"new\" $HOME `id` \\x"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = dir.filePath(QStringLiteral("ran"));
    const QString program = folder + QStringLiteral("/scrivlet");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The script writes its own path and then each argument on a line of its own to the file
        // named by MARKER, so the output shows exactly the argv the launcher built.
        script.write(
            "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MARKER\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    XdgAutostart login(QStringLiteral("launch-test"), QStringLiteral("Scrivlet"),
                       {program, QStringLiteral("--hidden %u")}, dir.filePath("autostart"));
    ASSERT_EQ(login.setEnabled(true), std::nullopt);

    QProcess launch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MARKER"), marker);
    launch.setProcessEnvironment(env);
    launch.start(gio, {QStringLiteral("launch"), login.filePath()});
    ASSERT_TRUE(launch.waitForFinished(10000));
    ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    // The launcher may return before the program has run, so the marker file is polled for up to
    // five seconds.
    const QDeadlineTimer deadline(5000);
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(QString::fromUtf8(readFile(marker)), program + QStringLiteral("\n--hidden %u\n"));
}
