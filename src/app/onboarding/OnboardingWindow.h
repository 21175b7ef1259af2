// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace scrivlet {

// The welcome window itself: borderless with rounded corners, dragged by its background. A drag
// keeps the point it started at under the pointer, except that the window's top never rises
// above the top of the main screen's available area. Closing it tells `willClose` first.
class OnboardingWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 5.0;

    explicit OnboardingWindow(QWidget* parent = nullptr);

    // The window's new origin for a drag, in y-up terms (origin bottom-left): `origin` moved by
    // the pointer's travel from `initialLocation` to `location` (both in window coordinates),
    // lowered so that its top stays at or below `visibleTop`.
    static QPointF draggedOrigin(QPointF origin, QPointF location, QPointF initialLocation,
                                 double height, double visibleTop);

    void setWillClose(std::function<void()> willClose) { m_willClose = std::move(willClose); }
    QPointF initialLocation() const { return m_initialLocation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointF m_initialLocation;
    std::function<void()> m_willClose;
};

} // namespace scrivlet
