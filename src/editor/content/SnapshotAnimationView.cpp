// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/content/SnapshotAnimationView.h"

#include <QPainter>

namespace scrivlet {

SnapshotAnimationView::SnapshotAnimationView(QWidget* parent) : QMZView(parent)
{
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SnapshotAnimationView::setImage(const QPixmap& image)
{
    m_image = image;
    update();
}

void SnapshotAnimationView::paintEvent(QPaintEvent*)
{
    // With no image set the view draws nothing.
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The layer's transform about the anchor scales the picture, and drawPixmap stretches it to
    // fill the whole rect.
    painter.setTransform(layer().paintTransform(width(), height()));
    painter.drawPixmap(rect(), m_image);
}

} // namespace scrivlet
