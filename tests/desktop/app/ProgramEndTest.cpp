// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real desktop, driven from outside: a mark drawn with the mouse reaches
// the draft on its own, survives SIGTERM and comes back at the next start; Quit asks for an edited
// capture, and Discard ends the program.
#include "ProgramFixture.h"

#include "app/AppConstants.h"
#include "model/document/Document.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QtTest/QTest>

#include <csignal>
#include <optional>

using namespace scrivlet;

namespace {

// Runs xdotool and answers its output; nullopt when it failed (also a search that found nothing).
std::optional<QString> xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class ProgramEndTest : public scrivlet::test::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        // Neither the one-time notice nor the welcome window stands in front of the editor.
        UserDefaults settings(
            m_home.filePath(QStringLiteral("XDG_CONFIG_HOME/scrivlet/defaults.plist")));
        settings.setValue(app::keys::shownRenamedAppMessage, Value(true));
        settings.setValue(app::keys::userWantsOnboardingHidden, Value(true));
        ASSERT_TRUE(settings.synchronize());
        m_picture = writePicture(QStringLiteral("shot.png"), {400, 300});
    }

    // The visible windows of the running program.
    QStringList windows() const
    {
        return xdotool({"search", "--onlyvisible", "--pid", QString::number(m_running.processId())})
            .value_or(QString())
            .split('\n', Qt::SkipEmptyParts);
    }

    // The editor window of the capture, once it is shown; empty if it never is.
    QString editorWindow() const
    {
        QString window;
        const bool shown = QTest::qWaitFor(
            [&] {
                window = xdotool({"search", "--all", "--onlyvisible", "--pid",
                                  QString::number(m_running.processId()), "--name", "shot"})
                             .value_or(QString())
                             .section('\n', 0, 0);
                return !window.isEmpty();
            },
            kWaitMs);
        return shown ? window : QString();
    }

    // Drags across the lower middle of the window, where the picture is, with the tool a new
    // window starts with (the arrow).
    static void drawAcross(const QString& window)
    {
        const QStringList geometry = xdotool({"getwindowgeometry", "--shell", window})
                                         .value_or(QString())
                                         .split('\n', Qt::SkipEmptyParts);
        int width = 0;
        int height = 0;
        for (const QString& line : geometry) {
            if (line.startsWith("WIDTH="))
                width = line.mid(6).toInt();
            else if (line.startsWith("HEIGHT="))
                height = line.mid(7).toInt();
        }
        ASSERT_GT(width, 200);
        ASSERT_GT(height, 200);
        const auto at = [&](int x, int y) {
            return QStringList{"mousemove", "--window", window, QString::number(x),
                               QString::number(y)};
        };
        QStringList drag = {"windowactivate", "--sync", window};
        drag << at(width / 2 - 80, height - 150) << "mousedown"
             << "1";
        drag << at(width / 2 - 20, height - 120) << at(width / 2 + 40, height - 90);
        drag << at(width / 2 + 80, height - 70) << "mouseup"
             << "1";
        ASSERT_TRUE(xdotool(drag));
    }

    // The marks in the one draft there is, as the next start reads them; -1 when there is no
    // single readable draft.
    int marksInDraft() const
    {
        const QStringList files = drafts();
        if (files.size() != 1)
            return -1;
        QFile file(QDir(m_drafts).filePath(files.front()));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        Document read;
        if (!read.readFromData(file.readAll(), Document::typeName, nullptr))
            return -1;
        return int(read.graphics().size());
    }

    void expectEndsWithStatusZero()
    {
        ASSERT_TRUE(m_running.waitForFinished(kWaitMs));
        EXPECT_EQ(m_running.exitStatus(), QProcess::NormalExit) << "it ended, it did not die";
        EXPECT_EQ(m_running.exitCode(), 0);
    }

    QString m_picture;
};

} // namespace

TEST_F(ProgramEndTest, AMarkSurvivesSIGTERMAndComesBackAtTheNextStart)
{
    launch(m_running, {m_picture});
    const QString window = editorWindow();
    ASSERT_FALSE(window.isEmpty()) << "the capture opens in an editor window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return marksInDraft() == 0; }, kWaitMs));

    drawAcross(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return marksInDraft() == 1; }, kWaitMs))
        << "the draft follows the mark without an output";
    const QStringList draft = drafts();

    ::kill(pid_t(m_running.processId()), SIGTERM);
    expectEndsWithStatusZero();
    EXPECT_EQ(drafts(), draft);
    EXPECT_EQ(marksInDraft(), 1);

    // The next start reopens the capture, mark and all, and leaves its draft as it was.
    launch(m_running, {});
    EXPECT_FALSE(editorWindow().isEmpty()) << "the draft opens in an editor window";
    ::kill(pid_t(m_running.processId()), SIGTERM);
    expectEndsWithStatusZero();
    EXPECT_EQ(drafts(), draft);
    EXPECT_EQ(marksInDraft(), 1);
}

TEST_F(ProgramEndTest, QuitAsksForAnEditedCaptureCancelKeepsItAndDiscardEndsTheProgram)
{
    launch(m_running, {m_picture});
    const QString window = editorWindow();
    ASSERT_FALSE(window.isEmpty());
    drawAcross(window);
    // The draft holding the mark says the program has seen the drag.
    ASSERT_TRUE(QTest::qWaitFor([&] { return marksInDraft() == 1; }, kWaitMs));

    const qsizetype shown = windows().size();
    for (const char* answer : {"Escape", "Return"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(xdotool({"windowactivate", "--sync", window, "key", "ctrl+q"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return windows().size() == shown + 1; }, kWaitMs))
            << "\"Discard image?\" comes up";
        ASSERT_TRUE(xdotool({"key", answer}));
        if (QString::fromLatin1(answer) == QStringLiteral("Escape")) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return windows().size() == shown; }, kWaitMs));
            EXPECT_EQ(m_running.state(), QProcess::Running) << "Cancel keeps the program";
            EXPECT_EQ(marksInDraft(), 1);
        }
    }
    expectEndsWithStatusZero();
    EXPECT_TRUE(drafts().isEmpty()) << "the discarded capture leaves no draft";
}
