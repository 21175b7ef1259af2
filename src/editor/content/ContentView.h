// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace scrivlet {

// The plain dark view the editor's content sits on. It has no layout: its owner places the
// children itself (their frames follow fixed rules), each time the view changes size.
//
// It can also carry one floating panel (the overlay messages) above everything else, kept
// centred across and with its middle just above the view's middle on every resize.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);

    // Runs after every change of size, to place the children.
    void setLayoutFunction(std::function<void()> layout) { m_layout = std::move(layout); }

    // Floats `panel` (a child of this view, or nullptr for none) of exact size `size` over the
    // content, topmost, placed by floatingPanelFrame now and after each resize. A panel that
    // leaves the view is forgotten.
    void setFloatingPanel(QWidget* panel, QSizeF size);
    QWidget* floatingPanel() const;

    // Where a panel of exact size `panel` floats in a view of `content`: x = floor(width × 0.5 −
    // W/2) and, measured up from the bottom, y = floor(height × 0.51 − H/2), both taken before
    // the panel's size is rounded up to whole pixels (the panel keeps that bottom edge).
    static QRect floatingPanelFrame(QSize content, QSizeF panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeFloatingPanel();

    std::function<void()> m_layout;
    QPointer<QWidget> m_floatingPanel;
    QSizeF m_floatingPanelSize;
};

} // namespace scrivlet
