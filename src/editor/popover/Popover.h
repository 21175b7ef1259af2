// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QWidget>

namespace scrivlet {

// A small window of an editor window, anchored below one of its controls: the colour popover and
// the emoji picker.
//
// It behaves like a semi-transient popover: a press anywhere in its editor window (other than on
// the anchor, whose own click toggles it) closes it, as does Escape, while other windows (the
// colour panel, another program) leave it open. It is a frameless tool window owned by the
// editor window, so it stays above it, closes with it and counts as the editor's own window for
// the toolbar's main-window look (MainWindowStatus). A Qt popup would not do: it closes as soon
// as another window, such as the colour panel, takes the keyboard.
class Popover : public QWidget {
    Q_OBJECT
public:
    // A popover of the window of `owner`.
    explicit Popover(QWidget* owner);
    ~Popover() override;

    // The content; the popover takes ownership and sizes itself to it.
    void setContentWidget(QWidget* content);
    QWidget* contentWidget() const { return m_content.data(); }

    // Shows the popover below `anchor`, centred on it and kept on the screen, and gives it the
    // keyboard.
    void showRelativeTo(QWidget* anchor);
    bool isShown() const { return isVisible(); }
    QWidget* anchor() const { return m_anchor.data(); }

signals:
    // The popover was closed, by the user or by close().
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_ownerWindow;
    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_content;
};

} // namespace scrivlet
