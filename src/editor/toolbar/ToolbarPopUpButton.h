// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

#include <cstdint>
#include <vector>

namespace scrivlet {

// A tool button with two variants (Arrow/Line, Rectangle/Oval, the two overlays): a click selects
// the tool with the variant chosen last, holding the button for 200 ms opens a menu of the
// variants. The variant chosen last is remembered in the settings under the button's defaults
// key, as its index in a pull-down menu whose first entry is the title: 1 is the first variant,
// 2 the second; 0, a missing value or anything else reads as 1.
//
// A press moves through idle → pressed → either released before the hold delay (a click: the
// action is sent) or held past it (the menu opens and takes over the press; a choice stores the
// index and sends the action, no choice changes nothing). Each press has its own number, so the
// timer of an earlier press never opens the menu for a later one.
//
// Sending the action first flips the state (on becomes off, off becomes on); the window
// controller then switches the chosen tool on, so a click on the active tool leaves it on.
class ToolbarPopUpButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Variant {
        QString title;
        int tag = 0;
        QString imageName;
    };

    static constexpr int holdDelayMs = 200;

    explicit ToolbarPopUpButton(QWidget* parent = nullptr);
    ~ToolbarPopUpButton() override;

    // The two variants, in menu order, and the settings key that remembers the choice; reads
    // the remembered choice.
    void setVariants(const std::vector<Variant>& variants, const QString& defaultsKey);
    const std::vector<Variant>& variants() const { return m_variants; }
    QString defaultsKey() const { return m_defaultsKey; }

    // The chosen variant as its menu index: 1 for the first, 2 for the second.
    int selectedIndex() const { return m_selectedIndex; }
    void selectIndex(int index);
    // The tool number of the chosen variant.
    int tag() const;

    bool state() const { return m_state; }
    void setState(bool on);

    // The key that works like a click, compared without regard to case and only without
    // modifiers ("a": Shift-A and Ctrl-A do not match). Caps Lock is not a modifier.
    QString keyEquivalent() const { return m_keyEquivalent; }
    void setKeyEquivalent(const QString& key) { m_keyEquivalent = key; }
    // Sends the action when `text` with `modifiers` is the key equivalent; answers whether it did.
    bool performKeyEquivalent(const QString& text, Qt::KeyboardModifiers modifiers);

    // Flips the state and sends the action (actionSent).
    void sendAction();

    QMenu* menu() const { return m_menu; }
    bool isMouseDown() const { return m_mouseIsDown; }
    bool menuWasShownForLastMouseDown() const { return m_menuWasShown; }

    QSize sizeHint() const override { return {30, 26}; }

signals:
    // The button's action, with the button as sender.
    void actionSent(ToolbarPopUpButton* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMenu();
    void menuChose(int index);
    void rebuildMenu();

    std::vector<Variant> m_variants;
    QString m_defaultsKey;
    QString m_keyEquivalent;
    int m_selectedIndex = 1;
    bool m_state = false;
    bool m_highlighted = false;
    bool m_mouseIsDown = false;
    bool m_menuWasShown = false;
    // Numbers presses; wraps around harmlessly.
    std::uint32_t m_mouseDownCounter = 0;
    QPointer<QMenu> m_menu;
};

} // namespace scrivlet
