// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/framework/ui/KeyedAnimations.h"

#include <QColor>
#include <QIcon>
#include <QWidget>

class QLabel;

namespace scrivlet {

// One capture tile of the welcome window: a circle with the capture's picture, its name and its
// shortcut. Under the pointer the circle fills with yellow and loses its border in a quarter
// second, and goes back when the pointer leaves. A click on it is `clicked`; dragging on it does
// not move the window.
class OnboardingShortcutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAnimationSeconds = 0.25;
    static constexpr int kCircleSide = 64;

    OnboardingShortcutView(const QIcon& picture, const QString& title, QWidget* parent = nullptr);
    ~OnboardingShortcutView() override;

    void setShortcutString(const QString& shortcut);
    QString shortcutString() const;
    // The circle's colours as shown now.
    QColor backgroundColor() const;
    QColor borderColor() const;
    static QColor highlightColor() { return QColor::fromRgbF(1.0, 0.91, 0.0, 1.0); }
    static QColor restingBorderColor() { return QColor::fromRgbF(0.8, 0.8, 0.8, 1.0); }

    void animateBackgroundColor(const QColor& fromBackground, const QColor& toBackground,
                                const QColor& fromBorder, const QColor& toBorder);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Fade {
        QColor from;
        QColor to;
    };
    QColor shown(const QString& key, const Fade& fade) const;
    QRectF circleRect() const;

    QIcon m_picture;
    QLabel* m_title = nullptr;
    QLabel* m_shortcut = nullptr;
    Fade m_background{Qt::transparent, Qt::transparent};
    Fade m_border{restingBorderColor(), restingBorderColor()};
    KeyedAnimations m_animations;
};

} // namespace scrivlet
