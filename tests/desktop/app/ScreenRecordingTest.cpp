// SPDX-License-Identifier: GPL-3.0-or-later
// Screen recordings of a real X server: the screen shows a pattern whose every pixel says where
// it is (and whose blue part changes with time), an area of it is recorded, and the movie is
// read back.
#include "RecordingPattern.h"
#include "app/record/RecordScreenController.h"
#include "model/document/Document.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/formats/media/PixelDensityMetadata.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Generous, because the recording runs on a real X server.
constexpr int kWaitMs = 15000;

// Shows the pattern window before each test, and uses a controller made without settings, unlike
// the screen cast tests.
class ScreenRecordingTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_pattern.show();
        // The pattern must be on screen before anything is recorded, or the frames would not show
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_pattern));
        m_controller = std::make_unique<RecordScreenController>(
            [this](std::optional<QString> movie) { m_movies.push_back(std::move(movie)); });
    }

    QString startRecording(QRectF area)
    {
        const std::optional<QString> path = Document::fileURLForNewVideo();
        EXPECT_TRUE(path);
        m_controller->beginRecording(area, QGuiApplication::primaryScreen(), *path);
        // The clock starts only once recording has begun, so `m_started` measures recorded time
        // and not the start-up.
        EXPECT_TRUE(QTest::qWaitFor([this] { return m_controller->isRecording(); }, kWaitMs));
        m_started.start();
        return *path;
    }

    test::RecordingPattern m_pattern;
    std::unique_ptr<RecordScreenController> m_controller;
    std::vector<std::optional<QString>> m_movies;
    QElapsedTimer m_started;
};

} // namespace

TEST_F(ScreenRecordingTest, AStoppedRecordingIsAnH264MovieOfTheAreaWithItsDensity)
{
    const QString path = startRecording(QRectF(100, 100, 320, 240));
    // About 1.5 seconds of recording, which the duration bounds of 1.2 to 2.5 seconds allow for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_started.elapsed() >= 1500; }, kWaitMs));
    m_controller->stopRecording();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_movies.empty(); }, kWaitMs));
    // A second stop (the timer's) finds nothing to do.
    m_controller->stopRecording();
    // Runs posted events, so a second report would already be in `m_movies`.
    QTest::qWait(0);
    ASSERT_EQ(m_movies.size(), 1U);
    ASSERT_EQ(m_movies.front(), path);
    EXPECT_TRUE(path.endsWith(QStringLiteral(".mov")));
    // The movie is the only file in its folder, so no separate capture was left behind.
    EXPECT_EQ(QFileInfo(path).dir().entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);

    // One logical pixel is one device pixel here, so the movie is the selection's 320 x 240.
    EXPECT_EQ(test::probeVideoStream(path), QStringLiteral("h264,320,240"));
    auto reader = MovieReader::open(path);
    ASSERT_TRUE(reader) << reader.error().toStdString();
    const auto track = reader.value()->firstVideoTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->naturalSize, QSize(320, 240));
    EXPECT_GE(reader.value()->duration(), 1.2);
    EXPECT_LE(reader.value()->duration(), 2.5);
    auto first = reader.value()->frameAt(0.0);
    ASSERT_TRUE(first) << first.error().toStdString();
    // The frame's centre is the screen's (260, 220); the encoding is close, not exact.
    const QColor centre = first.value().pixelColor(160, 120);
    // The pattern's red is x modulo 256, so at x = 260 it is 4. Its green is y modulo 256, which
    // is 220.
    EXPECT_NEAR(centre.red(), 260 % 256, 12);
    EXPECT_NEAR(centre.green(), 220, 12);

    // The density must be written both for the whole movie and for its track.
    for (const auto level :
         {PixelDensityMetadata::Level::Movie, PixelDensityMetadata::Level::Track}) {
        const auto density = PixelDensityMetadata::read(path, level);
        ASSERT_TRUE(density && density.value());
        EXPECT_EQ(*density.value(), (PixelDensity{320, 240, 320, 240}));
    }
}

TEST_F(ScreenRecordingTest, ACancelledRecordingLeavesNoMovieAndNoCapture)
{
    const QString path = startRecording(QRectF(200, 150, 200, 100));
    // `cancel` reports at once: the checks below do not wait.
    m_controller->cancel();
    EXPECT_FALSE(m_controller->isRecording());
    ASSERT_EQ(m_movies.size(), 1U);
    EXPECT_EQ(m_movies.front(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The folder made for the movie goes as well.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
}

TEST_F(ScreenRecordingTest, AnUnstoppedRecordingEndsByItselfAtTheLongestDuration)
{
    startRecording(QRectF(100, 100, 160, 120));
    // The wait is longer than `kWaitMs`, because the recording has to reach its longest duration
    // by itself.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_movies.empty(); }, 20000));
    const qint64 elapsed = m_started.elapsed();
    // The elapsed time and the movie's duration below both bracket about ten seconds.
    EXPECT_GE(elapsed, 9500);
    EXPECT_LE(elapsed, 12000);
    ASSERT_EQ(m_movies.size(), 1U);
    ASSERT_TRUE(m_movies.front());
    auto reader = MovieReader::open(*m_movies.front());
    ASSERT_TRUE(reader);
    EXPECT_GE(reader.value()->duration(), 9.0);
    EXPECT_LE(reader.value()->duration(), 10.1);
}
