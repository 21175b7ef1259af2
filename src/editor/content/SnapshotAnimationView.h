// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/content/QMZView.h"

#include <QPixmap>

namespace scrivlet {

// Shows a snapshot of the canvas while drag-out mode opens and closes: the picture scaled into
// the view's bounds, transformed about the layer's anchor as the animation sets it. It never
// takes the mouse, so the drag view beneath it stays reachable while it animates.
class SnapshotAnimationView : public QMZView {
    Q_OBJECT
public:
    explicit SnapshotAnimationView(QWidget* parent = nullptr);

    const QPixmap& image() const { return m_image; }
    void setImage(const QPixmap& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
};

} // namespace scrivlet
