// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

namespace scrivlet {

// The plain dark view the editor's content sits on. It has no layout: its owner places the
// children itself (their frames follow fixed rules), each time the view changes size.
class ContentView : public QWidget {
    Q_OBJECT
public:
    explicit ContentView(QWidget* parent = nullptr);

    // Runs after every change of size, to place the children.
    void setLayoutFunction(std::function<void()> layout) { m_layout = std::move(layout); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<void()> m_layout;
};

} // namespace scrivlet
