// SPDX-License-Identifier: GPL-3.0-or-later
// The real program seen from a terminal: what it answers there, and what it writes there while
// it runs.
#include "ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

// Runs the program binary itself under the fixture's environment and keeps what it printed in
// `m_stdout` and `m_stderr`, so each test checks the text after the run.
class ProgramTerminalTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The second test expects no diagnostic lines by default. A logging rule inherited from
        // the suite's environment could turn them on and break that check.
        m_environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        // The picture's name, "shot", turns up later in the editor's `setDocument` diagnostic
        // line.
        m_picture = writePicture(QStringLiteral("shot.png"));
    }

    // Runs the program to its end with `arguments`, and answers its exit code.
    int runToEnd(const QProcessEnvironment& environment, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(SCRIVLET_APP), arguments);
        EXPECT_TRUE(process.waitForFinished(kWaitMs));
        m_stdout = QString::fromUtf8(process.readAllStandardOutput());
        m_stderr = QString::fromUtf8(process.readAllStandardError());
        // A crash or kill answers -1, which can never equal the 0 or 2 the tests expect.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Starts the program on the picture and waits until its document is open (it keeps a
    // draft), collecting what it writes to the terminal.
    void openThePicture(const QProcessEnvironment& environment)
    {
        m_stderr.clear();
        // Standard error is gathered as it arrives, not at the end, because the debugging test
        // polls `m_stderr` while the program is still running.
        QObject::connect(&m_running, &QProcess::readyReadStandardError, &m_running, [this] {
            m_stderr += QString::fromUtf8(m_running.readAllStandardError());
        });
        m_running.setProcessEnvironment(environment);
        m_running.start(QStringLiteral(SCRIVLET_APP), {m_picture});
        ASSERT_TRUE(m_running.waitForStarted(kWaitMs));
        // A file appearing in the drafts folder is the sign that the document is open. A timeout
        // ends this helper with a fatal failure.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !QDir(m_drafts).entryList(QDir::Files).isEmpty(); }, kWaitMs))
            << "the picture opens";
    }

    void endTheProgram()
    {
        // After the kill, whatever is left in the pipe is read once the process has finished, so
        // no late line is lost.
        m_running.kill();
        m_running.waitForFinished(kWaitMs);
        m_stderr += QString::fromUtf8(m_running.readAllStandardError());
        // Without this, a second `openThePicture` would add a second reader to the same process.
        QObject::disconnect(&m_running, nullptr, nullptr, nullptr);
        // The drafts are removed so that the next `openThePicture` waits for a new draft rather
        // than passing at once on the old one.
        QDir(m_drafts).removeRecursively();
    }

    QString m_picture;
    QString m_stdout;
    QString m_stderr;
};

TEST_F(ProgramTerminalTest, HelpAndVersionAnswerWithoutADisplay)
{
    // With no display variable and no platform choice left, only options that answer before any
    // window system is touched can succeed.
    QProcessEnvironment noDisplay = m_environment;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));

    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(runToEnd(noDisplay, {QString::fromLatin1(help)}), 0)
            << help << ": " << m_stderr.toStdString();
        EXPECT_TRUE(m_stdout.startsWith(QStringLiteral("Usage: "))) << m_stdout.toStdString();
        EXPECT_TRUE(m_stdout.contains(QStringLiteral("--capture-area")));
        EXPECT_TRUE(m_stdout.contains(QStringLiteral("--version")));
    }

    EXPECT_EQ(runToEnd(noDisplay, {QStringLiteral("--version")}), 0) << m_stderr.toStdString();
    // The whole output must be exactly one line, three dotted numbers after the name, ended by a
    // newline.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^scrivlet \\d+\\.\\d+\\.\\d+\n$"))
                    .match(m_stdout)
                    .hasMatch())
        << m_stdout.toStdString();

    // A mistyped option is an error on the error output, not a crash.
    EXPECT_EQ(runToEnd(m_environment, {QStringLiteral("--verison")}), 2);
    // The error text must name the option that was mistyped.
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("verison"))) << m_stderr.toStdString();
}

TEST_F(ProgramTerminalTest, DiagnosticLinesStayOffTheTerminalUntilTheLoggingRulesTurnThemOn)
{
    openThePicture(m_environment);
    endTheProgram();
    for (const char* diagnostic : {"PPI: ", "dealloc: ", "setDocument: "})
        EXPECT_FALSE(m_stderr.contains(QLatin1String(diagnostic))) << m_stderr.toStdString();

    QProcessEnvironment debugging = m_environment;
    // The rule turns on debug output for every category under `scrivlet.`. The checked lines carry
    // their category, such as `scrivlet.model:`, in front.
    debugging.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("scrivlet.*.debug=true"));
    openThePicture(debugging);
    // The lines come while the program runs, so the test waits for them instead of reading once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_stderr.contains(QStringLiteral("scrivlet.model: PPI: ")); }, kWaitMs))
        << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("scrivlet.editor: setDocument: shot")));
    endTheProgram();
}

} // namespace
} // namespace scrivlet::test
