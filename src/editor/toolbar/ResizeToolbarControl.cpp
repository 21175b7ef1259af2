// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ResizeToolbarControl.h"

#include "editor/toolbar/ToolbarImages.h"
#include "editor/ui/MenuFont.h"
#include "editor/window/MainWindowStatus.h"
#include "model/content/Image.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace scrivlet {

namespace {

const QString arrowName = QStringLiteral("DownArrowBlack");
constexpr double textWidth = 40;
constexpr double dimmedAlpha = 0.4;
constexpr double fontPoints = 13;

// Uses the installed menu font at 13 points in medium weight; when it is not installed, the
// widget's own font is set to 13 pixels in medium weight instead.
QFont controlFont(const QFont& fallback)
{
    if (auto brandon = MenuFont::installed(MenuFont::family, fontPoints)) {
        brandon->setWeight(QFont::Medium);
        return *brandon;
    }
    QFont font = fallback;
    font.setPixelSize(int(fontPoints));
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

ResizeToolbarControl::ResizeToolbarControl(QWidget* parent) : QWidget(parent)
{
    // 50 by 26: the text fills the first 40 points and the 7-wide arrow sits against the right
    // edge.
    setFixedSize(itemSize);
    setFocusPolicy(Qt::NoFocus);
    setFont(controlFont(font()));
    // Starts at 100, so the text reads "100%" before any picture announces its scale.
    setScale(100);
    // The opacity depends on whether this window is the main one, so every change of main window
    // repaints.
    connect(&MainWindowStatus::shared(), &MainWindowStatus::changed, this,
            qOverload<>(&QWidget::update));
    // Observes with no object filter, so announcements from every picture arrive here and
    // imageScaleChanged keeps only this window's.
    m_scaleToken = NotificationCenter::defaultCenter().observe(
        Image::scaleChangedNotification, nullptr,
        [this](const Notification& n) { imageScaleChanged(n); });
}

ResizeToolbarControl::~ResizeToolbarControl() = default;

QString ResizeToolbarControl::formatScale(double percent)
{
    // C's formatting on purpose: it rounds exact halves to even, as the control always has.
    char buffer[64];
    // A non-finite percent shows as "0%"; 37.5 gives "38%" and 100.4 gives "100%".
    std::snprintf(buffer, sizeof buffer, "%.0f%%", std::isfinite(percent) ? percent : 0.0);
    return QString::fromLatin1(buffer);
}

void ResizeToolbarControl::setScale(double percent)
{
    m_scale = percent;
    m_text = formatScale(percent);
    update();
}

void ResizeToolbarControl::setImageProvider(std::function<const Image*()> provider)
{
    m_imageProvider = std::move(provider);
}

void ResizeToolbarControl::imageScaleChanged(const Notification& notification)
{
    const Image* image = m_imageProvider ? m_imageProvider() : nullptr;
    // Without a provider, or while it returns null, every announcement is ignored.
    if (image == nullptr || notification.object != image)
        return;
    setScale(image->scale());
}

double ResizeToolbarControl::alpha() const
{
    return isEnabled() && MainWindowStatus::isMain(this) ? 1.0 : dimmedAlpha;
}

void ResizeToolbarControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(alpha());
    // Black on the editor's fixed light toolbar.
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, textWidth, height()), Qt::AlignRight | Qt::AlignVCenter, m_text);
    const QImage arrow = ToolbarImages::image(arrowName, devicePixelRatioF());
    const QSizeF a = arrow.deviceIndependentSize();
    // With the 7 by 4 arrow in the 50 by 26 control, the arrow lands at x = 43 and y = round(13 −
    // 2) = 11.
    painter.drawImage(QPointF(width() - a.width(), std::round(height() / 2.0 - a.height() / 2)),
                      arrow);
}

void ResizeToolbarControl::mousePressEvent(QMouseEvent* event)
{
    // Fires on mouse-down, not on release; a disabled control ignores presses.
    if (event->button() == Qt::LeftButton && isEnabled())
        emit pressed();
}

void ResizeToolbarControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Repainted because alpha depends on isEnabled.
    if (event->type() == QEvent::EnabledChange)
        update();
}

} // namespace scrivlet
