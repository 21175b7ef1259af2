// SPDX-License-Identifier: GPL-3.0-or-later
// Screen recordings as on Wayland: the desktop's screen-cast portal (a stand-in on the suite's
// private bus) shares a monitor as a stream of a real PipeWire daemon, whose source node the
// test makes, and the recording reads the selection from it.
#include "app/record/RecordScreenController.h"
#include "model/document/Document.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/formats/media/PixelDensityMetadata.h"
#include "support/PipeWireTestSource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace scrivlet;
using test::PipeWireDaemon;
using test::PipeWireTestSource;

namespace {

// Generous, because the portal and the PipeWire daemon are separate processes.
constexpr int kWaitMs = 15000;
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

// Asks the session bus whether the portal name currently has an owner.
bool portalRegistered()
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value();
}

// The stand-in portal, sharing `node` as the monitor at `monitor`, or refusing.
class FakeScreenCastPortal {
public:
    // All settings go to the dbusmock template as one compact JSON string after `-p`: the node to
    // share, the monitor rectangle, the daemon's socket, whether to refuse, and who the caller is.
    FakeScreenCastPortal(uint32_t node, QRect monitor, bool refuse = false)
    {
        // The caller's unique bus name loses its leading colon and has its dots made underscores;
        // for example ":1.42" becomes "1_42".
        QString sender = QDBusConnection::sessionBus().baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QJsonObject parameters{
            {QStringLiteral("sender"), sender},
            {QStringLiteral("refuse"), refuse},
            {QStringLiteral("node"), qint64(node)},
            {QStringLiteral("monitor"),
             QJsonArray{monitor.x(), monitor.y(), monitor.width(), monitor.height()}},
            {QStringLiteral("pipewire"), PipeWireDaemon::socketPath()}};
        // The template's error output appears in the test log, while its standard output stays
        // captured.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
             QStringLiteral(SCRIVLET_SCREENCAST_PORTAL_TEMPLATE), QStringLiteral("-p"),
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        // `started()` is true only once the portal name is owned on the bus. A template that fails
        // to load leaves it false.
        m_started = QTest::qWaitFor(portalRegistered, kWaitMs);
    }
    ~FakeScreenCastPortal()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
        // The next test starts its own under the same name.
        EXPECT_TRUE(QTest::qWaitFor([] { return !portalRegistered(); }, kWaitMs));
    }
    // One instance owns one process and one bus name, so it cannot be copied.
    FakeScreenCastPortal(const FakeScreenCastPortal&) = delete;
    FakeScreenCastPortal& operator=(const FakeScreenCastPortal&) = delete;
    bool started() const { return m_started; }

private:
    QProcess m_process;
    bool m_started = false;
};

class ScreenCastRecordingTest : public testing::Test {
protected:
    // One PipeWire daemon serves the whole suite. It is created before the first test and deleted
    // after the last.
    static void SetUpTestSuite() { s_daemon = new PipeWireDaemon; }
    static void TearDownTestSuite()
    {
        delete s_daemon;
        s_daemon = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_daemon->started()) << "pipewire and wireplumber run";
        // Each test gets its own 640 x 400 source node; a node id of 0 means it was not made.
        m_source = std::make_unique<PipeWireTestSource>(QSize(640, 400));
        m_node = m_source->nodeId();
        ASSERT_NE(m_node, 0U);
        RecordScreenController::Settings settings;
        // Makes the controller record through the desktop's screen cast.
        settings.castsScreen = true;
        // Each report is kept in order. A `nullopt` means no movie was made.
        m_controller = std::make_unique<RecordScreenController>(
            [this](std::optional<QString> movie) { m_movies.push_back(std::move(movie)); },
            std::move(settings));
    }
    void TearDown() override { m_controller.reset(); }

    // Uses `EXPECT` rather than `ASSERT` because it returns a value; a missing path comes back as
    // an empty string.
    static QString newPath()
    {
        const std::optional<QString> path = Document::fileURLForNewVideo();
        EXPECT_TRUE(path);
        return path.value_or(QString());
    }

    static PipeWireDaemon* s_daemon;
    std::unique_ptr<PipeWireTestSource> m_source;
    uint32_t m_node = 0;
    std::unique_ptr<RecordScreenController> m_controller;
    std::vector<std::optional<QString>> m_movies;
};

PipeWireDaemon* ScreenCastRecordingTest::s_daemon = nullptr;

} // namespace

TEST_F(ScreenCastRecordingTest, RecordsTheSelectionFromTheMonitorTheDesktopShares)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // The monitor's 1280 x 800 logical pixels come as pictures of 640 x 400.
    FakeScreenCastPortal portal(m_node, screen->geometry());
    ASSERT_TRUE(portal.started());
    // The record command asks the desktop; the area is chosen while it answers.
    m_controller->showWindows(nullptr);
    const QString path = newPath();
    // The selection is given in logical pixels of the primary screen: 320 x 240 from (100, 100).
    m_controller->beginRecording(QRectF(100, 100, 320, 240), screen, path);
    // Recording starts only after the portal has answered, which happens asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_controller->isRecording(); }, kWaitMs));
    QElapsedTimer started;
    started.start();
    // About one second of stream is recorded, which the duration bounds of 0.8 to 2.0 seconds
    // below allow for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.elapsed() >= 1000; }, kWaitMs));
    m_controller->stopRecording();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_movies.empty(); }, kWaitMs));
    EXPECT_FALSE(m_controller->isVisible()) << "the windows close with the stop";
    ASSERT_EQ(m_movies.size(), 1U);
    ASSERT_EQ(m_movies.front(), path);

    auto reader = MovieReader::open(path);
    ASSERT_TRUE(reader) << reader.error().toStdString();
    const auto track = reader.value()->firstVideoTrack();
    ASSERT_TRUE(track);
    // The selection's 320 x 240 logical pixels are 160 x 120 of the stream's.
    EXPECT_EQ(track->naturalSize, QSize(160, 120));
    // The duration stays close to the second that was waited.
    EXPECT_GE(reader.value()->duration(), 0.8);
    EXPECT_LE(reader.value()->duration(), 2.0);
    auto first = reader.value()->frameAt(0.0);
    ASSERT_TRUE(first) << first.error().toStdString();
    // The stream is half the monitor's scale, so the selection's origin (100, 100) lands at (50,
    // 50) in the stream. Movie pixel (20, 20) is then source pixel (70, 70), and (140, 100) is
    // (190, 150). A tolerance of 12 allows for the encoding.
    for (const QPoint inMovie : {QPoint(20, 20), QPoint(140, 100)}) {
        const QColor expected = PipeWireTestSource::colour(inMovie + QPoint(50, 50));
        const QColor got = first.value().pixelColor(inMovie);
        EXPECT_NEAR(got.red(), expected.red(), 12) << inMovie.x() << "," << inMovie.y();
        EXPECT_NEAR(got.green(), expected.green(), 12) << inMovie.x() << "," << inMovie.y();
        EXPECT_NEAR(got.blue(), expected.blue(), 12) << inMovie.x() << "," << inMovie.y();
    }
    // The density speaks of the selection in points and the screen's pixels, as on X11.
    const auto density = PixelDensityMetadata::read(path, PixelDensityMetadata::Level::Track);
    // Both the read and the value inside it must be present: an item that is missing is not the
    // same as a read that failed.
    ASSERT_TRUE(density && density.value());
    EXPECT_EQ(*density.value(), (PixelDensity{320, 240, 320, 240}));
}

TEST_F(ScreenCastRecordingTest, ARefusedShareRecordsNothingAndSaysSoOnce)
{
    // The last argument makes the portal refuse the share.
    FakeScreenCastPortal portal(m_node, QGuiApplication::primaryScreen()->geometry(), true);
    ASSERT_TRUE(portal.started());
    const QString path = newPath();
    m_controller->beginRecording(QRectF(100, 100, 320, 240), QGuiApplication::primaryScreen(),
                                 path);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_movies.empty(); }, kWaitMs));
    // A refusal is reported as no movie.
    EXPECT_EQ(m_movies.front(), std::nullopt);
    EXPECT_FALSE(m_controller->isRecording());
    // Not even the folder meant for the movie was created.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    // Stopping after the refusal must not bring a second report. `qWait(0)` runs any posted event
    // that would deliver one.
    m_controller->stopRecording();
    QTest::qWait(0);
    EXPECT_EQ(m_movies.size(), 1U);
}

TEST_F(ScreenCastRecordingTest, ASelectionOnAnotherMonitorThanTheSharedOneRecordsNothing)
{
    // The user picked the monitor to the right in the desktop's dialogue.
    FakeScreenCastPortal portal(m_node, QRect(1280, 0, 1280, 800));
    ASSERT_TRUE(portal.started());
    const QString path = newPath();
    m_controller->beginRecording(QRectF(100, 100, 320, 240), QGuiApplication::primaryScreen(),
                                 path);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_movies.empty(); }, kWaitMs));
    // Exactly one report, and it is no movie.
    ASSERT_EQ(m_movies.size(), 1U);
    EXPECT_EQ(m_movies.front(), std::nullopt);
    // Nothing was written where the movie would have gone.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
}
