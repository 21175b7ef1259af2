// SPDX-License-Identifier: GPL-3.0-or-later
// The capture tool's portal back end, against a mock screenshot portal on the suite's private
// session bus. The tool picks the portal wherever it cannot read the screen itself; here it runs
// on Qt's offscreen platform to stand for such a desktop.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// One wait used for processes, file output and bus registration alike.
constexpr int kWaitMs = 10000;
// The mock's start and stop are detected by this name appearing on and leaving the session bus.
const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");

class PortalCaptureTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // The file the mock portal hands back. m_path is a separate target that must not exist
        // unless the tool copies there.
        m_source = m_folder.filePath(QStringLiteral("portal result.png"));
        m_path = m_folder.filePath(QStringLiteral("2026-12-13 at 8.45 PM.png"));
        QFile source(m_source);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("picture bytes the portal wrote");
    }

    void TearDown() override
    {
        // Stopping alone is not enough: the wait below keeps the next startPortal from seeing the
        // old mock's name still registered.
        if (m_portal.state() != QProcess::NotRunning) {
            m_portal.terminate();
            m_portal.waitForFinished(kWaitMs);
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return !bus().interface()->isServiceRegistered(kPortalName).value(); }, kWaitMs));
    }

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    // Starts the mock portal answering `response` (with the source file on success).
    void startPortal(int response)
    {
        const QJsonObject parameters{{"response", response},
                                     {"uri", QStringLiteral("file://") + m_source}};
        // Only stderr is forwarded, which keeps stdout readable for the call log the test checks.
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start(
            QStringLiteral("/usr/bin/python3"),
            {"-m", "dbusmock", "--template", QStringLiteral(SCRIVLET_PORTAL_TEMPLATE),
             "--parameters",
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        ASSERT_TRUE(m_portal.waitForStarted(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return bus().interface()->isServiceRegistered(kPortalName).value(); }, kWaitMs))
            << "the mock portal did not start";
    }

    int runTool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform stands for a desktop where the tool must use the portal.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::ForwardedChannels);
        tool.start(QStringLiteral(SCRIVLET_CAPTURE_TOOL), arguments);
        EXPECT_TRUE(tool.waitForFinished(kWaitMs));
        // The exit code is the whole result: 0 means written, 1 means nothing written.
        return tool.exitCode();
    }

    QTemporaryDir m_folder;
    QString m_source;
    QString m_path;
    QProcess m_portal;
};

TEST_F(PortalCaptureTest, CopiesThePortalsFileToThePath)
{
    startPortal(0);
    ASSERT_EQ(runTool({"-W", "-o", "-i", m_path}), 0);
    QFile written(m_path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("picture bytes the portal wrote"));
    // The mock logs each call's options on its output.
    QByteArray log;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each read drains what has arrived so far, so output is collected across polls until
            // the expected line appears.
            log += m_portal.readAllStandardOutput();
            return log.contains("Screenshot interactive=True modal=True");
        },
        kWaitMs))
        << log.toStdString();
}

TEST_F(PortalCaptureTest, RefusedOrCancelledWritesNothing)
{
    // A fresh mock serves each response. Calling TearDown at the end of each pass waits for the
    // name to leave the bus before the next start. The fixture's own TearDown then finds the
    // process already stopped.
    for (const int response : {1, 2}) {
        SCOPED_TRACE(response);
        startPortal(response);
        EXPECT_EQ(runTool({"-o", "-i", m_path}), 1);
        EXPECT_FALSE(QFile::exists(m_path));
        TearDown();
    }
}

TEST_F(PortalCaptureTest, NoPortalWritesNothing)
{
    // Without a mock portal on the bus, the tool fails with exit code 1 and creates no file.
    EXPECT_EQ(runTool({"-o", "-i", m_path}), 1);
    EXPECT_FALSE(QFile::exists(m_path));
}

} // namespace
