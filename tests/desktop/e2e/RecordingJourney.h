// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ChangingPattern.h"
#include "JourneyTest.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

namespace scrivlet::e2e {

// Journeys with a screen recording: the program records kArea of a ChangingPattern for as long
// as a journey asks, through the recording shortcut alone, and opens the movie in its editor.
// The strip of the pattern lies near the top of the area; marks go below it.
class RecordingJourney : public JourneyTest {
protected:
    // The area recorded, in screen pixels; the movie has its size.
    static inline const QRect kArea{200, 150, 320, 240};
    // Where the pattern's strip is, within the area (and so within the movie).
    static inline const QPoint kStripInArea{16, 16};

    void TearDown() override;

    // Starts the program, records kArea for `ms` milliseconds and answers the editor window of
    // the movie (0, having failed the test, when something did not come).
    Desktop::Window recordPattern(int ms);
    // The movie file being recorded or recorded (empty before the recording began).
    QString movieFile() const { return m_movie; }
    // The movie's length in seconds as ffprobe reads it; 0 when it cannot.
    static double movieSeconds(const QString& file);

    // Where the movie is in a look of its window: the rows and columns mostly of the pattern's
    // colour (a movie's colours are close to the screen's, seldom the same).
    static QRect movieArea(const QImage& look);
    // A point on the movie shown in `window`, as fractions of its size, in screen coordinates.
    QPoint onMovie(Desktop::Window window, QPointF fraction);
    // The count the pattern's strip shows in a look of the movie's window; -1 when unreadable.
    static int countShown(const QImage& look);

    // Whether `color` is the pattern's colour as a lossy movie or a GIF brings it back.
    static bool isBackground(QRgb color);
    static int distance(QRgb a, QRgb b);

    // Answers the save dialog that came over `owner` with `file`; fails the test when no dialog
    // came.
    void saveThroughDialog(Desktop::Window owner, const QString& file);
    // The frames of a GIF file, composed as a viewer shows them; waits for the file to be whole.
    std::vector<QImage> waitForGifFrames(const QString& file);

private:
    // The program's windows that are shown, as xdotool finds them (also the ones the window
    // manager does not manage).
    int visibleWindowCount();

    std::unique_ptr<ChangingPattern> m_pattern;
    QString m_movie;
};

} // namespace scrivlet::e2e
