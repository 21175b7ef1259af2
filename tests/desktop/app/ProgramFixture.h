// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace scrivlet::test {

// The real program, started as a user starts it, in a home of its own: settings, drafts and the
// instance socket start empty and go with the test.
class ProgramFixture : public testing::Test {
protected:
    static constexpr int kWaitMs = 20000;

    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = m_home.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            m_environment.insert(QString::fromLatin1(name), folder);
        }
        m_drafts = m_home.filePath(QStringLiteral("XDG_DATA_HOME/scrivlet/Drafts"));
    }

    void TearDown() override { stop(m_running); }

    // Ends `process` if it still runs: asked first, then made to.
    static void stop(QProcess& process)
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(kWaitMs))
            process.kill();
        process.waitForFinished(kWaitMs);
    }

    // A plain picture of `size` in the home folder; its path.
    QString writePicture(const QString& name, QSize size = {64, 48})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = m_home.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Each open document keeps a draft: that is how the test sees what is open. Drafts are
    // files; the links a test plants are not counted.
    QStringList drafts() const
    {
        return QDir(m_drafts).entryList({QStringLiteral("*.scrivlet")},
                                        QDir::Files | QDir::NoSymLinks);
    }

    QProcess* launch(QProcess& process, const QStringList& arguments)
    {
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_home.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(SCRIVLET_APP), arguments);
        EXPECT_TRUE(process.waitForStarted(kWaitMs));
        return &process;
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_environment;
    QString m_drafts;
    QProcess m_running;
};

} // namespace scrivlet::test
