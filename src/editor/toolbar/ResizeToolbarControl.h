// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/NotificationCenter.h"

#include <QWidget>

#include <functional>

namespace scrivlet {

class Image;

// The toolbar's image-resize control: the picture's scale in percent ("100%", right-aligned in
// the first 40 points) and a small down arrow at the right edge. A press opens the resize menu
// (pressed(), on mouse-down).
//
// It follows the scale of its own window's picture: scale changes of pictures in other windows
// are ignored. The window controller tells it which picture is its window's; when a window opens
// a document saved at another scale, the controller sets that scale at once.
//
// The control is drawn at 40 % opacity when it is disabled or its window is not the main one.
class ResizeToolbarControl : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize itemSize{50, 26};

    explicit ResizeToolbarControl(QWidget* parent = nullptr);
    ~ResizeToolbarControl() override;

    double scale() const { return m_scale; }
    void setScale(double percent);
    // The text shown: the scale formatted as C's "%.0f%%" does, halves to even (36.5 → "36%").
    QString text() const { return m_text; }
    static QString formatScale(double percent);

    // Which picture is this window's; scale announcements of any other are ignored.
    void setImageProvider(std::function<const Image*()> provider);

    double alpha() const;

    QSize sizeHint() const override { return itemSize; }

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void imageScaleChanged(const Notification& notification);

    double m_scale = 100;
    QString m_text;
    std::function<const Image*()> m_imageProvider;
    NotificationCenter::Token m_scaleToken;
};

} // namespace scrivlet
