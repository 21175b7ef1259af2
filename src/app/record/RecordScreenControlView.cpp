// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/record/RecordScreenControlView.h"

#include "app/AppConstants.h"
#include "app/ShortcutSettings.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/keyboard/KeyboardLayout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace scrivlet {

namespace {

// When the family is not installed the fallback is returned as it is, keeping its own size;
// `points` is then ignored.
QFont fontOr(const QString& family, double points, const QFont& fallback)
{
    if (!QFontDatabase::hasFamily(family))
        return fallback;
    QFont font(family);
    font.setPointSizeF(points);
    return font;
}

// Where the word starts and the room it has; the shortcut follows it and keeps a margin on the
// right.
constexpr double kTextLeft = 35.0;
// Caps the word's width, both for drawing the word and for where the shortcut starts.
constexpr double kTextWidth = 70.0;
// Space between the word and the shortcut.
constexpr double kShortcutGap = 6.0;
constexpr double kShortcutRightMargin = 6.0;

} // namespace

RecordScreenControlView::RecordScreenControlView(QWidget* parent) : QWidget(parent)
{
    // Keeps an arrow over the control whatever cursor the view below uses.
    setCursor(Qt::ArrowCursor);
    // The stored recording shortcut as this keyboard shows it: the user may have changed it.
    m_shortcutText =
        ShortcutSettings::keySequence(UserDefaults::standard(), app::keys::crosshairVideoShortcut,
                                      KeyboardLayout::current())
            .toString(QKeySequence::NativeText);
    // Starts in Selecting, which sets the text to RECORD and schedules a paint.
    setState(RecordScreenState::Selecting);
}

RecordScreenControlView::~RecordScreenControlView()
{
    // Logged when the control is destroyed.
    Log::debug(QStringLiteral("app.record"), QStringLiteral("dealloc RecordScreenControlView"));
}

void RecordScreenControlView::setState(RecordScreenState state)
{
    m_state = state;
    switch (state) {
    case RecordScreenState::Selecting:
        m_text = QStringLiteral("RECORD");
        break;
    case RecordScreenState::Starting:
        // Keeps what it said.
        break;
    case RecordScreenState::Recording:
        m_text = QStringLiteral("STOP");
        break;
    case RecordScreenState::Done:
        m_text = QStringLiteral("DONE");
        break;
    }
    // Schedules a repaint; the text and mark change only when the widget is painted.
    update();
}

void RecordScreenControlView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    // Half-transparent black rounded background over the whole widget.
    background.addRoundedRect(QRectF(rect()), 3.0, 3.0);
    painter.fillPath(background, QColor::fromRgbF(0, 0, 0, 0.5));

    const bool square =
        m_state == RecordScreenState::Starting || m_state == RecordScreenState::Recording;
    // A white 18 px square while Starting or Recording, otherwise a red 24 px circle (radius 12 is
    // half its side). It is centred at x = 18, so with height 40 the circle is (6, 8, 24, 24) and
    // the square (9, 11, 18, 18).
    const double side = square ? 18.0 : 24.0;
    const QRectF mark(18.0 - side / 2, height() / 2.0 - side / 2, side, side);
    QPainterPath markPath;
    markPath.addRoundedRect(mark, square ? 2.0 : 12.0, square ? 2.0 : 12.0);
    painter.fillPath(markPath, square ? QColor(Qt::white) : QColor(Qt::red));

    painter.setFont(textFont());
    painter.setPen(Qt::white);
    // Words wider than 70 px are clipped to the rect.
    painter.drawText(QRectF(kTextLeft, 0, kTextWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     m_text);
    const ShortcutLayout shortcut = shortcutLayout();
    painter.setFont(shortcut.font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.4));
    painter.drawText(shortcut.rect, Qt::AlignVCenter | Qt::AlignRight, shortcut.text);
}

QFont RecordScreenControlView::textFont() const
{
    // Bold is forced so that the fallback font is bold too.
    QFont textFont = fontOr(QStringLiteral("BrandonText-Bold"), 12.0, font());
    textFont.setBold(true);
    return textFont;
}

RecordScreenControlView::ShortcutLayout RecordScreenControlView::shortcutLayout() const
{
    // Right of the widest of the words, so the shortcut stays put as the word changes.
    const QFontMetricsF words(textFont());
    double wordsWidth = 0;
    // All three words are measured, so the shortcut does not move when the state changes the word.
    for (const char* word : {"RECORD", "STOP", "DONE"})
        wordsWidth = std::max(wordsWidth, words.horizontalAdvance(QString::fromLatin1(word)));
    // Example: widest word 60 px gives left = 35 + 60 + 6 = 101; a word over 70 px is capped,
    // giving 111. With width 200, right = 194 and the rect is 93 px wide.
    const double left = kTextLeft + std::min(wordsWidth, kTextWidth) + kShortcutGap;
    const double right = width() - kShortcutRightMargin;
    // Clamped to 0 when the widget is too narrow for the shortcut to have any room.
    const QRectF rect(left, 0, std::max(right - left, 0.0), height());
    QFont shortcut = fontOr(QStringLiteral("LucidaGrande"), 18.0, font());
    // Smaller steps down to a size still legible; past it, the shortcut is elided.
    constexpr double smallest = 6.0;
    while (QFontMetricsF(shortcut).horizontalAdvance(m_shortcutText) > rect.width()) {
        const double points =
            shortcut.pointSizeF() > 0 ? shortcut.pointSizeF() : QFontInfo(shortcut).pointSizeF();
        // Steps down 0.5 pt from 18; 6.5 can still drop to 6.0, but 6.0 stops the loop because 5.5
        // is below the limit.
        if (points - 0.5 < smallest)
            break;
        shortcut.setPointSizeF(points - 0.5);
    }
    return {rect, shortcut,
            QFontMetricsF(shortcut).elidedText(m_shortcutText, Qt::ElideLeft, rect.width())};
}

void RecordScreenControlView::mousePressEvent(QMouseEvent* event)
{
    // Kept from the selection view below, which would start a new drag.
    event->accept();
}

void RecordScreenControlView::mouseReleaseEvent(QMouseEvent* event)
{
    // Emits only for a left-button release inside the widget, so dragging off before letting go
    // does not click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace scrivlet
