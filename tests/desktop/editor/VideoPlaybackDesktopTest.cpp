// SPDX-License-Identifier: GPL-3.0-or-later
// A recording in a real editor window on a real X server, driven with xdotool as a user would:
// the play button plays it (the canvas shows one frame after another), it loops at its end,
// Space pauses it, and a press or a drag on the track takes it to the time under the pointer.
#include "desktop/platform/DesktopTestSupport.h"
#include "editor/canvas/CanvasVideoPlayer.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentViewController.h"
#include "editor/video/PlayPauseButton.h"
#include "editor/video/VideoControlTrackView.h"
#include "editor/video/VideoControlsView.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "model/document/Document.h"
#include "platform/framework/document/DocumentController.h"
#include "support/SettingsGuard.h"
#include "support/TestMovie.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using test::waitUntil;

void clickAt(QPoint global)
{
    test::xdotool(
        {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
}

class VideoPlaybackDesktop : public ::testing::Test {
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey};

protected:
    void SetUp() override
    {
        test::quietFfmpeg();
        // About two seconds: red, green, blue and white, half a second each (the muxer leaves
        // the last frame out, so the file says 1.9 s).
        spec.framesPerColour = 5;
        spec.size = QSize(160, 120);
        const QString path = m_dir.filePath(QStringLiteral("recording.mov"));
        ASSERT_EQ(test::writeTestMovie(path, spec), QString());
        EditorDocumentWindow::install();
        ASSERT_TRUE(document.readVideoFromURL(path, InputType::ScreenRecording));
        editor = std::make_unique<EditorDocumentWindow>(document);
        editor->bringToFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor->widget()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor->widget()));
        bar = qobject_cast<VideoControlsView*>(editor->contentViewController().videoControlsView());
        ASSERT_TRUE(bar) << "a recording gets its playback bar";
        player = canvasController().videoPlayer();
        ASSERT_EQ(player, bar->videoPlayer());
    }
    void TearDown() override
    {
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

    CanvasViewController& canvasController() const
    {
        return *editor->contentViewController().canvasViewController();
    }
    // The colour the canvas paints in the middle of the movie's frame.
    QColor canvasColour() const
    {
        CanvasView* canvas = canvasController().canvasView();
        const QImage painted = canvas->grab().toImage();
        return painted.pixelColor(spec.size.width() / 2, spec.size.height() / 2);
    }
    bool canvasShows(QColor colour) const { return test::sameColour(canvasColour(), colour, 8); }
    // Where the track's line shows `fraction` of the movie, on the screen.
    QPoint trackPoint(double fraction) const
    {
        VideoControlTrackView* track = bar->controlTrackView();
        const int x = int(std::lround(4 + fraction * track->lineLength()));
        return track->mapToGlobal(QPoint(x, track->height() / 2));
    }

    QTemporaryDir m_dir;
    test::TestMovieSpec spec;
    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
    VideoControlsView* bar = nullptr;
    CanvasVideoPlayer* player = nullptr;
};

TEST_F(VideoPlaybackDesktop, PlaysLoopsPausesWithSpaceAndScrubs)
{
    ASSERT_TRUE(waitUntil([&] { return canvasShows(Qt::red); }))
        << "the first frame is painted on the canvas";
    EXPECT_FALSE(player->isPlaying());
    const double duration = player->duration();
    EXPECT_NEAR(duration, spec.seconds(), 0.11);

    // The button plays: the canvas goes through the movie's frames.
    const QPoint button = bar->playPauseButton()->mapToGlobal(QPoint(8, 10));
    clickAt(button);
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
    EXPECT_TRUE(bar->playPauseButton()->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return canvasShows(Qt::green); }));
    ASSERT_TRUE(waitUntil([&] { return canvasShows(Qt::blue); }));
    ASSERT_TRUE(waitUntil([&] { return bar->controlTrackView()->progress() > 0.5; }))
        << "the playhead follows";

    // At the end it starts again from the beginning and goes on playing.
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() > duration - 0.3; }));
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() < 0.4 && canvasShows(Qt::red); }))
        << "looped to the start";
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(waitUntil([&] { return canvasShows(Qt::green); })) << "and plays on";

    // Space on the canvas pauses; the time and the picture stand still.
    EXPECT_EQ(QApplication::focusWidget(), canvasController().canvasView())
        << "a click on the bar leaves the focus with the canvas";
    test::xdotool({"key", "space"});
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }));
    EXPECT_FALSE(bar->playPauseButton()->isPlaying()) << "the glyph follows Space";
    const double paused = player->currentTime();
    const QColor still = canvasColour();
    test::settle(400);
    EXPECT_EQ(player->currentTime(), paused);
    EXPECT_EQ(canvasColour(), still);

    // A press on the track goes to the time under the pointer, within a tenth of a second, and
    // the movie stays paused.
    clickAt(trackPoint(0.6));
    ASSERT_TRUE(waitUntil([&] {
        return std::abs(player->currentTime() - 0.6 * duration) <= 0.1 + 1e-6 &&
               canvasShows(spec.colourAt(player->currentTime()));
    }));
    EXPECT_FALSE(player->isPlaying());
    // The playhead shows the time reached, not the pointer's place.
    ASSERT_TRUE(waitUntil([&] {
        return std::abs(bar->controlTrackView()->progress() - player->currentTime() / duration) <
               1e-9;
    }));

    // A drag from the start to three quarters ends there.
    const QPoint from = trackPoint(0.1);
    const QPoint to = trackPoint(0.8);
    test::xdotool(
        {"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"});
    ASSERT_TRUE(waitUntil([&] { return bar->controlTrackView()->isMouseDown(); }));
    test::xdotool(
        {"mousemove", QString::number((from.x() + to.x()) / 2), QString::number(from.y())});
    test::xdotool({"mousemove", QString::number(to.x()), QString::number(to.y()), "mouseup", "1"});
    ASSERT_TRUE(waitUntil([&] {
        return !bar->controlTrackView()->isMouseDown() &&
               std::abs(player->currentTime() - 0.8 * duration) <= 0.1 + 1e-6 &&
               canvasShows(spec.colourAt(player->currentTime()));
    }));
    EXPECT_FALSE(player->isPlaying());

    // Played from there, it reaches the end and loops again.
    test::xdotool({"key", "space"});
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }));
    ASSERT_TRUE(waitUntil([&] { return player->currentTime() < 0.4 && canvasShows(Qt::red); }));
}

} // namespace
} // namespace scrivlet
