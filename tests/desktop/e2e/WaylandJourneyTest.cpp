// SPDX-License-Identifier: GPL-3.0-or-later
// The program on a Wayland desktop, where only the desktop's screenshot portal may read the
// screen: a person refuses the portal's request, then allows the next one. The desktop is
// weston's headless back end; the portal is a python3-dbusmock stand-in on the suite's private
// session bus.
#include "HeadlessWeston.h"
#include "ScrivletApp.h"

#include "../platform/DesktopTestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace scrivlet::e2e {
namespace {

constexpr int kWaitMs = 20000;
const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");

bool portalRuns()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortalName).value();
}

// Sets environment variables (or removes them, for a null value) until it goes.
class EnvironmentChange {
public:
    void set(const char* name, const QByteArray& value)
    {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name)
                                       ? std::optional<QByteArray>(qgetenv(name))
                                       : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvironmentChange()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

class WaylandJourney : public testing::Test {
protected:
    void TearDown() override
    {
        if (app)
            app->end();
        stopPortal();
    }

    // The program with the Wayland desktop for its display and no X server to fall back to.
    void makeApp()
    {
        EnvironmentChange wayland;
        wayland.set("WAYLAND_DISPLAY", weston.display().toLocal8Bit());
        wayland.set("QT_QPA_PLATFORM", "wayland");
        wayland.set("XDG_SESSION_TYPE", "wayland");
        wayland.set("DISPLAY", QByteArray());
        app = std::make_unique<ScrivletApp>();
    }

    // The portal answers every screenshot request with `response` (0 allowed, 1 refused), and
    // with `file` when it allows.
    void startPortal(int response, const QString& file)
    {
        stopPortal();
        const QJsonObject parameters{{"response", response},
                                     {"uri", QStringLiteral("file://") + file}};
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start(
            QStringLiteral("/usr/bin/python3"),
            {"-m", "dbusmock", "--template", QStringLiteral(SCRIVLET_SCREENSHOT_PORTAL_TEMPLATE),
             "--parameters",
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        ASSERT_TRUE(m_portal.waitForStarted(kWaitMs));
        ASSERT_TRUE(test::waitUntil(portalRuns, kWaitMs)) << "the stand-in portal did not start";
        m_portalLog.clear();
    }

    void stopPortal()
    {
        if (m_portal.state() == QProcess::NotRunning)
            return;
        m_portal.terminate();
        m_portal.waitForFinished(kWaitMs);
        test::waitUntil([] { return !portalRuns(); }, kWaitMs);
    }

    // Waits for the portal to be asked for a screenshot.
    bool waitForPortalRequest()
    {
        return test::waitUntil(
            [&] {
                m_portalLog += m_portal.readAllStandardOutput();
                return m_portalLog.contains("Screenshot interactive=");
            },
            kWaitMs);
    }

    // The folders made for new captures (each named by a UUID) in the program's runtime folder,
    // and the files in them.
    QStringList captureFolders() const { return underRuntime(QDir::Dirs); }
    QStringList captureFiles() const { return underRuntime(QDir::Files); }

    HeadlessWeston weston;
    std::unique_ptr<ScrivletApp> app;

private:
    QStringList underRuntime(QDir::Filters filter) const
    {
        static const QRegularExpression uuid(QStringLiteral("/[0-9A-F]{8}(-[0-9A-F]{4}){3}-"
                                                            "[0-9A-F]{12}(/|$)"));
        QStringList found;
        QDirIterator entries(app->path(QStringLiteral("runtime")), filter | QDir::NoDotAndDotDot,
                             QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QString path = entries.next();
            if (path.contains(uuid))
                found << path;
        }
        return found;
    }

    QProcess m_portal;
    QByteArray m_portalLog;
};

TEST_F(WaylandJourney, ARefusedPortalWritesAndOpensNothingAnAllowedOneOpensTheCapture)
{
    if (!weston.failure().isEmpty())
        GTEST_SKIP() << "no Wayland desktop can be tried here: " << weston.failure().toStdString();
    makeApp();
    const QString screen = app->writePicture(QStringLiteral("portal-screen.png"), {200, 120},
                                             QColor(0x3d, 0x7e, 0xb8));
    QFile screenFile(screen);
    ASSERT_TRUE(screenFile.open(QIODevice::ReadOnly));
    const QByteArray screenBytes = screenFile.readAll();

    // Refused: the capture's folder goes again, nothing is written and no editor opens.
    ASSERT_NO_FATAL_FAILURE(startPortal(1, screen));
    app->start({QStringLiteral("--capture-area")});
    ASSERT_TRUE(app->isRunning());
    ASSERT_TRUE(waitForPortalRequest()) << "the program did not ask the portal for the screen";
    EXPECT_TRUE(test::waitUntil([&] { return captureFolders().isEmpty(); }, kWaitMs))
        << "the refused capture left " << captureFolders().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(captureFiles(), QStringList());
    EXPECT_EQ(app->drafts(), QStringList()) << "the refused capture opened a document";
    EXPECT_TRUE(app->isRunning()) << "the refusal ended the program";

    // Allowed: the portal's picture becomes the capture, and the editor opens it (and so keeps
    // its draft).
    ASSERT_NO_FATAL_FAILURE(startPortal(0, screen));
    EXPECT_EQ(app->launchAgain({QStringLiteral("--capture-area")}, kWaitMs), 0);
    ASSERT_TRUE(waitForPortalRequest()) << "the second capture did not ask the portal";
    QStringList files;
    ASSERT_TRUE(test::waitUntil([&] { return (files = captureFiles()).size() == 1; }, kWaitMs))
        << "the allowed capture wrote no file";
    QFile captured(files.front());
    ASSERT_TRUE(captured.open(QIODevice::ReadOnly));
    EXPECT_EQ(captured.readAll(), screenBytes) << "the capture is not the portal's picture";
    EXPECT_TRUE(test::waitUntil([&] { return app->drafts().size() == 1; }, kWaitMs))
        << "the capture did not open in the editor";
    EXPECT_TRUE(app->isRunning());
}

} // namespace
} // namespace scrivlet::e2e
