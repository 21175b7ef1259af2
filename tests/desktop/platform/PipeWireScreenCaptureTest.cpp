// SPDX-License-Identifier: GPL-3.0-or-later
// The movie module's capture of a shared monitor: a real PipeWire daemon and session manager, and
// a video source node standing in for the desktop's shared monitor.
#include "platform/formats/media/MovieModule.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/formats/media/ScreenCapture.h"
#include "support/PipeWireTestSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace scrivlet;
using test::PipeWireDaemon;
using test::PipeWireTestSource;

namespace {

// The source's 640 x 480 pictures show a monitor of 320 x 240 logical pixels at (1280, 0): two
// buffer pixels a logical pixel, as on a HiDPI screen.
const QSize kPicture(640, 480);
// Together with kPicture this gives two buffer pixels per logical pixel on each axis: 640 / 320 =
// 480 / 240 = 2.
const QRect kMonitor(1280, 0, 320, 240);

// One daemon serves the whole suite: it is created in SetUpTestSuite and deleted in
// TearDownTestSuite. Each test only asserts that it started.
class PipeWireScreenCaptureTest : public testing::Test {
protected:
    static void SetUpTestSuite() { s_daemon = new PipeWireDaemon; }
    static void TearDownTestSuite()
    {
        delete s_daemon;
        s_daemon = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_daemon->started()) << "pipewire and wireplumber run"; }

    // The area of `selection` (logical desktop pixels) on the node `nodeId`.
    static ScreenCaptureArea area(uint32_t nodeId, QRectF selection)
    {
        // The descriptor is shared through a shared_ptr whose deleter closes it once the last copy
        // of the ScreenCastSource lets go. A negative descriptor is not closed.
        const int fd = PipeWireDaemon::connect();
        ScreenCaptureArea area;
        area.framesPerSecond = 30;
        ScreenCastSource cast;
        cast.remote = std::shared_ptr<const int>(new int(fd), [](const int* owned) {
            if (*owned >= 0)
                ::close(*owned);
            delete owned;
        });
        cast.nodeId = nodeId;
        // Every area uses kMonitor, so a selection is given in desktop coordinates. For example, x
        // 1320 is 40 logical pixels into the monitor.
        cast.monitor = kMonitor;
        cast.selection = selection;
        area.screenCast = cast;
        return area;
    }

    static PipeWireDaemon* s_daemon;
};

PipeWireDaemon* PipeWireScreenCaptureTest::s_daemon = nullptr;

QColor colourAt(const QImage& image, QPoint point)
{
    return image.pixelColor(point);
}

bool near(QColor a, QColor b)
{
    // Each channel may differ by up to 12 of 255, so small colour changes from writing and reading
    // back the movie still count as a match.
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

} // namespace

TEST_F(PipeWireScreenCaptureTest, RecordsTheSelectedPartOfTheSharedMonitor)
{
    PipeWireTestSource source(kPicture);
    const uint32_t node = source.nodeId();
    ASSERT_NE(node, 0U);
    // 50 x 30 logical pixels at (40, 40) of the monitor: 100 x 60 buffer pixels at (80, 80).
    auto capture = MovieModule::openScreenCapture(area(node, QRectF(1320, 40, 50, 30)));
    ASSERT_TRUE(capture) << capture.error().toStdString();
    EXPECT_EQ(capture.value()->frameSize(), QSize(100, 60));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cast.mov"));
    ASSERT_TRUE(capture.value()->createWriter(path));
    // Each of the 15 calls must report Appended, so framesWritten counts all of them.
    for (int i = 0; i < 15; ++i) {
        const auto frame = capture.value()->captureFrame();
        EXPECT_EQ(frame.result, ScreenCapture::FrameResult::Appended)
            << i << ": " << frame.error.toStdString();
    }
    EXPECT_TRUE(capture.value()->isWriting());
    EXPECT_EQ(capture.value()->framesWritten(), 15);
    // The movie is read back only after finish succeeds.
    ASSERT_TRUE(capture.value()->finish());

    auto movie = MovieReader::open(path);
    ASSERT_TRUE(movie) << movie.error().toStdString();
    const auto track = movie.value()->firstVideoTrack();
    ASSERT_TRUE(track);
    EXPECT_EQ(track->naturalSize, QSize(100, 60));
    auto first = movie.value()->frameAt(0.0);
    ASSERT_TRUE(first) << first.error().toStdString();
    // Each block's middle, away from its edges: the movie's pixel (x, y) is the buffer's
    // (80 + x, 80 + y).
    for (const QPoint inMovie : {QPoint(20, 20), QPoint(60, 20), QPoint(20, 50), QPoint(95, 55)}) {
        // For example, the movie pixel (95, 55) is checked against the source's colour at buffer
        // pixel (175, 135).
        const QColor expected = PipeWireTestSource::colour(inMovie + QPoint(80, 80));
        EXPECT_TRUE(near(colourAt(first.value(), inMovie), expected))
            << inMovie.x() << "," << inMovie.y() << ": "
            << colourAt(first.value(), inMovie).name().toStdString() << " is not "
            << expected.name().toStdString();
    }
}

TEST_F(PipeWireScreenCaptureTest, AStillScreenStillGivesAFrameAtEachTick)
{
    PipeWireTestSource source(kPicture);
    const uint32_t node = source.nodeId();
    ASSERT_NE(node, 0U);
    // The whole monitor selected: 320 x 240 logical pixels at scale 2 gives the full 640 x 480
    // picture.
    auto capture = MovieModule::openScreenCapture(area(node, QRectF(1280, 0, 320, 240)));
    ASSERT_TRUE(capture) << capture.error().toStdString();
    EXPECT_EQ(capture.value()->frameSize(), kPicture);
    QTemporaryDir folder;
    ASSERT_TRUE(capture.value()->createWriter(folder.filePath(QStringLiteral("still.mov"))));
    ASSERT_EQ(capture.value()->captureFrame().result, ScreenCapture::FrameResult::Appended);
    // The desktop sends nothing while nothing changes on the screen.
    source.setSending(false);
    // The first frame plus ten more with no new buffers gives 1 + 10 = 11 frames written.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(capture.value()->captureFrame().result, ScreenCapture::FrameResult::Appended)
            << i;
    EXPECT_EQ(capture.value()->framesWritten(), 11);
    EXPECT_TRUE(capture.value()->finish());
}

TEST_F(PipeWireScreenCaptureTest, ATinySelectionIsPaddedToTheEncodersSmallest)
{
    PipeWireTestSource source(kPicture);
    const uint32_t node = source.nodeId();
    ASSERT_NE(node, 0U);
    // Half a logical pixel at the monitor's far corner: one buffer pixel, grown back inside.
    auto capture = MovieModule::openScreenCapture(area(node, QRectF(1599.5, 239.5, 0.5, 0.5)));
    ASSERT_TRUE(capture) << capture.error().toStdString();
    EXPECT_EQ(capture.value()->frameSize(), QSize(2, 2));
    QTemporaryDir folder;
    ASSERT_TRUE(capture.value()->createWriter(folder.filePath(QStringLiteral("tiny.mov"))));
    const auto frame = capture.value()->captureFrame();
    EXPECT_EQ(frame.result, ScreenCapture::FrameResult::Appended) << frame.error.toStdString();
    EXPECT_TRUE(capture.value()->finish());
}

TEST_F(PipeWireScreenCaptureTest, ASelectionOffTheSharedMonitorIsRefused)
{
    PipeWireTestSource source(kPicture);
    const uint32_t node = source.nodeId();
    ASSERT_NE(node, 0U);
    // The monitor spans x 1280 to 1600, so a selection at x 100 to 150 has no part on it.
    auto capture = MovieModule::openScreenCapture(area(node, QRectF(100, 100, 50, 50)));
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.error(), QStringLiteral("The selection is not on the shared screen."));
}

TEST_F(PipeWireScreenCaptureTest, TheEndOfTheShareEndsTheCapture)
{
    // A unique_ptr lets the test destroy the source in the middle of the capture.
    auto source = std::make_unique<PipeWireTestSource>(kPicture);
    const uint32_t node = source->nodeId();
    ASSERT_NE(node, 0U);
    auto capture = MovieModule::openScreenCapture(area(node, QRectF(1280, 0, 100, 100)));
    ASSERT_TRUE(capture) << capture.error().toStdString();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ended.mov"));
    ASSERT_TRUE(capture.value()->createWriter(path));
    ASSERT_EQ(capture.value()->captureFrame().result, ScreenCapture::FrameResult::Appended);
    // The desktop stops sharing (the user ends it, or the monitor goes).
    source.reset();
    // The report starts as Appended so that the loop condition holds on entry.
    ScreenCapture::FrameReport frame{ScreenCapture::FrameResult::Appended, false, QString()};
    // Up to 300 calls give the capture time to notice that the node is gone. The loop stops at the
    // first CaptureFailed.
    for (int i = 0; i < 300 && frame.result != ScreenCapture::FrameResult::CaptureFailed; ++i)
        frame = capture.value()->captureFrame();
    EXPECT_EQ(frame.result, ScreenCapture::FrameResult::CaptureFailed);
    EXPECT_FALSE(frame.error.isEmpty());
    // Even after the failure, finish must produce a file that MovieReader can open.
    EXPECT_TRUE(capture.value()->finish()) << "what was written is still a movie";
    EXPECT_TRUE(MovieReader::open(path));
}

// A plain test with no fixture, so no daemon is needed. make_shared gives the descriptor no
// closing deleter, and the value -1 means no connection was shared.
TEST(PipeWireScreenCaptureWithoutDaemonTest, AClosedConnectionIsRefused)
{
    ScreenCaptureArea area;
    ScreenCastSource cast;
    cast.remote = std::make_shared<const int>(-1);
    cast.nodeId = 42;
    cast.monitor = kMonitor;
    cast.selection = QRectF(1280, 0, 10, 10);
    area.screenCast = cast;
    auto capture = MovieModule::openScreenCapture(area);
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.error(),
              QStringLiteral("The screen cannot be recorded: the desktop shared no screen."));
}
