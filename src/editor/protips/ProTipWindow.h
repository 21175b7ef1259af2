// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <functional>

namespace scrivlet {

// The shade a pro tip sits on: a borderless window covering the primary screen, above other
// windows, dimming what is under it (black at 33 %; without a compositor the shade is opaque).
// Escape closes it at once, without asking; every close tells the close handler first.
class ProTipWindow final : public QWidget {
    Q_OBJECT
public:
    ProTipWindow();
    ~ProTipWindow() override;

    // Runs when the window closes, whatever closed it.
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    // Centres `content` (a child of the window) in it: origin = half the window's size minus half
    // the content's, floored.
    void centre(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> m_closeHandler;
};

} // namespace scrivlet
