// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>

namespace scrivlet::e2e {

// Something on the screen that changes with time, for a recording to catch: the whole screen in
// one flat colour, with a strip of black and white squares at `stripAt` (screen coordinates)
// that shows the tenths of a second since the pattern was shown, Gray-coded (neighbouring counts
// differ in one square, so a frame caught while the strip was being drawn is off by one at most).
// Any picture of the strip then tells when it was taken; a movie's frames tell their order.
//
// The window bypasses the window manager and covers everything, also the program's windows:
// hide it before looking at them.
class ChangingPattern : public QWidget {
public:
    static constexpr int kSquares = 8;
    // Each square's side, and the distance from one square to the next.
    static constexpr int kSquare = 24;
    static constexpr int kPitch = 32;
    static constexpr int kTickMs = 100;

    ChangingPattern(QColor background, QPoint stripAt);

    // The count the strip shows in `picture` with its first square's corner at `stripAt`
    // (picture coordinates); -1 when a square is neither black nor white there.
    static int countIn(const QImage& picture, QPoint stripAt);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int count() const;

    QColor m_background;
    QPoint m_stripAt;
    QElapsedTimer m_shown;
    QTimer m_ticks;
    int m_painted = -1;
};

} // namespace scrivlet::e2e
