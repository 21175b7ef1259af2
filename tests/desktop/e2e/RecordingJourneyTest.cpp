// SPDX-License-Identifier: GPL-3.0-or-later
// A person records three seconds of a screen that changes, plays the movie in the editor, pauses
// it, marks it up and saves it as a GIF.
#include "RecordingJourney.h"

#include "../platform/DesktopTestSupport.h"

#include <cmath>

namespace scrivlet::e2e {
namespace {

TEST_F(RecordingJourney, AThreeSecondRecordingPlaysPausesAndSavesItsMarkedFrames)
{
    const Desktop::Window editor = recordPattern(3000);
    ASSERT_TRUE(editor);
    const QImage fresh = settledLook(editor);
    step(QStringLiteral("the editor shows the recording"));
    const QRect area = movieArea(fresh);
    ASSERT_EQ(area.size(), kArea.size()) << "the editor should show the movie at its own size";
    const int first = countShown(fresh);
    EXPECT_GE(first, 0) << "the movie does not show the pattern it recorded";
    const double seconds = movieSeconds(movieFile());
    EXPECT_NEAR(seconds, 3.0, 0.6) << movieFile().toStdString();
    const int tenths = int(std::lround(seconds * 10));

    // The play control is the bar under the movie.
    const QRect bar(0, area.bottom() + 1, fresh.width(), fresh.height() - area.bottom() - 1);
    ASSERT_GE(bar.height(), 10) << "there is no play control under the movie";

    desktop.key({QStringLiteral("space")});
    QImage playing;
    const bool plays = test::waitUntil(
        [&] {
            playing = desktop.grabWindow(editor);
            return countShown(playing) > first && playing.copy(bar) != fresh.copy(bar);
        },
        kWaitMs);
    step(QStringLiteral("Space plays the recording"));
    EXPECT_TRUE(plays) << "after Space the movie and its playhead did not move on";

    desktop.key({QStringLiteral("space")});
    // A playing movie changes its picture several times a second: a settled one has stopped, and
    // well before its end it has been paused.
    const QImage paused = settledLook(editor);
    step(QStringLiteral("Space again pauses it"));
    const int pausedAt = countShown(paused);
    EXPECT_GT(pausedAt, first) << "the pause went back to the start";
    EXPECT_LT(pausedAt, first + tenths - 5) << "the movie played to its end instead of pausing";
    EXPECT_NE(paused.copy(bar), fresh.copy(bar)) << "the playhead did not stay where it stopped";

    // An arrow across the lower part of the movie, clear of the strip.
    const QPointF from(0.2, 0.55);
    const QPointF to(0.75, 0.85);
    desktop.drag(onMovie(editor, from), onMovie(editor, to));
    desktop.key({QStringLiteral("Escape")});
    const QImage marked = waitForChange(editor, paused);
    step(QStringLiteral("drew an arrow on the recording"));
    // Points of the arrow's shaft (movie coordinates) and their colour in the editor.
    std::vector<std::pair<QPoint, QRgb>> shaft;
    for (double t = 0.1; t <= 0.7; t += 0.05) {
        const QPoint point(qRound((from.x() + t * (to.x() - from.x())) * area.width()),
                           qRound((from.y() + t * (to.y() - from.y())) * area.height()));
        const QRgb color = marked.pixel(area.topLeft() + point);
        if (!isBackground(color))
            shaft.emplace_back(point, color);
    }
    ASSERT_GE(shaft.size(), 8U) << "the arrow is not where it was drawn";

    const QString gif = app.path(QStringLiteral("recording.gif"));
    desktop.key({QStringLiteral("ctrl+s")});
    saveThroughDialog(editor, gif);
    const std::vector<QImage> frames = waitForGifFrames(gif);
    ASSERT_FALSE(frames.empty());
    shots.save(QStringLiteral("the GIF's first frame"), frames.front());
    shots.save(QStringLiteral("the GIF's last frame"), frames.back());

    // A frame every tenth of a second of the movie, in order, each the movie's area with the
    // strip of its moment and the arrow.
    EXPECT_NEAR(double(frames.size()), double(tenths), 1.0);
    std::vector<int> counts;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "frame " << i);
        const QImage& frame = frames[i];
        ASSERT_EQ(frame.size(), kArea.size());
        counts.push_back(ChangingPattern::countIn(frame, kStripInArea));
        EXPECT_GE(counts.back(), 0) << "the strip cannot be read";
        int missing = 0;
        for (const auto& [point, color] : shaft) {
            const QRgb got = frame.pixel(point);
            if (isBackground(got) || distance(got, color) > 90)
                ++missing;
        }
        EXPECT_EQ(missing, 0) << "of " << shaft.size() << " points of the arrow";
    }
    EXPECT_NEAR(counts.front(), first, 1) << "the GIF does not start where the movie does";
    for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_GE(counts[i], counts[i - 1]) << "frame " << i << " goes back in time";
        EXPECT_LE(counts[i], counts[i - 1] + 5) << "frame " << i << " skips half a second";
    }
    EXPECT_GE(counts.back() - counts.front(), int(frames.size()) / 2)
        << "the frames do not cover the movie's time";
}

} // namespace
} // namespace scrivlet::e2e
