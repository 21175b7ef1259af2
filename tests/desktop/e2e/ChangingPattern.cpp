// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChangingPattern.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace scrivlet::e2e {

ChangingPattern::ChangingPattern(QColor background, QPoint stripAt)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
      m_background(background), m_stripAt(stripAt)
{
    // The frameless window bypasses the window manager and covers the whole primary screen.
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    // The count follows the clock, not the timer: a late timer skips a count rather than
    // stretching time.
    connect(&m_ticks, &QTimer::timeout, this, [this] {
        // The timer ticks five times per count and only asks for a repaint when the count has
        // moved past the last one painted, so a change shows within about a fifth of kTickMs.
        if (count() != m_painted)
            update();
    });
    m_ticks.start(kTickMs / 5);
}

void ChangingPattern::showEvent(QShowEvent* event)
{
    m_shown.start();
    QWidget::showEvent(event);
}

int ChangingPattern::count() const
{
    // The count is 0 until the widget is first shown, then the whole ticks since then; for
    // example, 2.5 ticks gives 2.
    return m_shown.isValid() ? int(m_shown.elapsed() / kTickMs) : 0;
}

void ChangingPattern::paintEvent(QPaintEvent*)
{
    m_painted = count();
    // The count is painted as its Gray code, so consecutive counts differ in one square and a
    // frame caught mid-change reads as one count or the next. For example, 3 gives 2 (010) and 4
    // gives 6 (110).
    const int gray = m_painted ^ (m_painted >> 1);
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    for (int i = 0; i < kSquares; ++i) {
        // The most significant bit is drawn as the leftmost square.
        const bool set = (gray >> (kSquares - 1 - i)) & 1;
        painter.fillRect(QRect(m_stripAt + QPoint(i * kPitch, 0), QSize(kSquare, kSquare)),
                         set ? Qt::white : Qt::black);
    }
}

int ChangingPattern::countIn(const QImage& picture, QPoint stripAt)
{
    // The middle of each square, away from the edges that a lossy movie blurs.
    constexpr int kInset = 6;
    int gray = 0;
    for (int i = 0; i < kSquares; ++i) {
        const QRect middle(stripAt + QPoint(i * kPitch + kInset, kInset),
                           QSize(kSquare - 2 * kInset, kSquare - 2 * kInset));
        // A strip that doesn't fit the picture can't be read, and -1 says so.
        if (!picture.rect().contains(middle))
            return -1;
        int sum = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y) {
            for (int x = middle.left(); x <= middle.right(); ++x)
                sum += qGray(picture.pixel(x, y));
        }
        const int mean = sum / (middle.width() * middle.height());
        // A mean between 60 and 190 is neither black nor white, such as a blurred or half-drawn
        // square, and gives -1 rather than a guess.
        if (mean > 60 && mean < 190)
            return -1;
        gray = (gray << 1) | (mean >= 190 ? 1 : 0);
    }
    int count = 0;
    // XOR-ing all right shifts of the Gray code undoes it: 6 (110) gives 6 ^ 3 ^ 1 = 4.
    for (; gray; gray >>= 1)
        count ^= gray;
    return count;
}

} // namespace scrivlet::e2e
