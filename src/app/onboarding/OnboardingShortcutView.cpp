// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onboarding/OnboardingShortcutView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace scrivlet {

namespace {

const QString kBackgroundKey = QStringLiteral("backgroundColor");
const QString kBorderKey = QStringLiteral("borderColor");
constexpr double kBorderWidth = 1.3;

// Linear blend per RGBA channel: t 0 gives from and t 1 gives to; halfway from yellow (1, 0.91, 0,
// 1) to transparent (0, 0, 0, 0) gives (0.5, 0.455, 0, 0.5).
QColor mix(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

OnboardingShortcutView::OnboardingShortcutView(const QIcon& picture, const QString& title,
                                               QWidget* parent)
    : QWidget(parent), m_picture(picture),
      m_animations(this, [this](const QString&, double) { update(); })
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_title = new QLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_shortcut = new QLabel(this);
    m_shortcut->setAlignment(Qt::AlignCenter);
    m_shortcut->setForegroundRole(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    // The circle spans y 6 to 70, so a top margin of 64 plus 14, that is 78, starts the labels 8
    // below it.
    layout->setContentsMargins(4, kCircleSide + 14, 4, 4);
    layout->addWidget(m_title);
    layout->addWidget(m_shortcut);
    // At least 124 wide, leaving 30 on each side of the 64 circle.
    setMinimumWidth(kCircleSide + 60);
}

OnboardingShortcutView::~OnboardingShortcutView() = default;

void OnboardingShortcutView::setShortcutString(const QString& shortcut)
{
    m_shortcut->setText(shortcut);
}

QString OnboardingShortcutView::shortcutString() const
{
    return m_shortcut->text();
}

QColor OnboardingShortcutView::shown(const QString& key, const Fade& fade) const
{
    // With no value for the key the fade's target colour is shown; otherwise the progress, 0 to 1,
    // mixes from and to.
    const auto progress = m_animations.presentationValue(key);
    return progress ? mix(fade.from, fade.to, *progress) : fade.to;
}

QColor OnboardingShortcutView::backgroundColor() const
{
    return shown(kBackgroundKey, m_background);
}

QColor OnboardingShortcutView::borderColor() const
{
    return shown(kBorderKey, m_border);
}

void OnboardingShortcutView::animateBackgroundColor(const QColor& fromBackground,
                                                    const QColor& toBackground,
                                                    const QColor& fromBorder,
                                                    const QColor& toBorder)
{
    // 0.25 s turned into the animation clock's duration type.
    const auto duration = std::chrono::duration_cast<Clock::Duration>(
        std::chrono::duration<double>(kAnimationSeconds));
    // The colour pairs are stored before the animations are added, so both fades run from 0 to 1
    // over the same duration against the new pairs.
    m_background = {fromBackground, toBackground};
    m_animations.add(kBackgroundKey, BasicAnimation{0.0, 1.0, duration, {}});
    m_border = {fromBorder, toBorder};
    m_animations.add(kBorderKey, BasicAnimation{0.0, 1.0, duration, {}});
    update();
}

QRectF OnboardingShortcutView::circleRect() const
{
    const double side = kCircleSide;
    return {(width() - side) / 2.0, 6.0, side, side};
}

void OnboardingShortcutView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the pen width so the 1.3-wide stroke, centred on the path, stays inside the 64
    // square; the ellipse is 62.7 across.
    const QRectF circle = circleRect().adjusted(kBorderWidth / 2, kBorderWidth / 2,
                                                -kBorderWidth / 2, -kBorderWidth / 2);
    painter.setBrush(backgroundColor());
    painter.setPen(QPen(borderColor(), kBorderWidth));
    painter.drawEllipse(circle);
    // The picture takes a 32 square centred on the circle.
    const int side = kCircleSide / 2;
    m_picture.paint(
        &painter, QRect(circle.center().toPoint() - QPoint(side / 2, side / 2), QSize(side, side)));
}

void OnboardingShortcutView::enterEvent(QEnterEvent* event)
{
    // Pointer in: the background fades from clear to yellow while the border fades from grey to
    // clear.
    animateBackgroundColor(Qt::transparent, highlightColor(), restingBorderColor(),
                           Qt::transparent);
    QWidget::enterEvent(event);
}

void OnboardingShortcutView::leaveEvent(QEvent* event)
{
    // Pointer out: the same fades run the other way.
    animateBackgroundColor(highlightColor(), Qt::transparent, Qt::transparent,
                           restingBorderColor());
    QWidget::leaveEvent(event);
}

void OnboardingShortcutView::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press makes this widget, not its parent, receive the moves and release that
    // follow.
    event->accept();
}

// Taken here, so a drag that starts on a tile does not move the window.
void OnboardingShortcutView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void OnboardingShortcutView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // A click counts only for the left button released inside the tile, so pressing and sliding
    // off does not emit clicked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace scrivlet
