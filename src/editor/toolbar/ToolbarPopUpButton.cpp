// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ToolbarPopUpButton.h"

#include "editor/toolbar/ToolbarImages.h"
#include "editor/ui/MenuFont.h"
#include "editor/window/MainWindowStatus.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace scrivlet {

namespace {

const QString arrowImageName = QStringLiteral("Toolbar Button Arrow");

// A stored menu index as a variant index: the title item is index 0, so 1 and 2 are the
// variants; 0, a missing value and anything out of range read as the first.
int storedIndex(const QString& key, int variantCount)
{
    if (key.isEmpty())
        return 1;
    const qint64 stored = UserDefaults::standard().integerValue(key);
    return stored >= 1 && stored <= variantCount ? int(stored) : 1;
}

} // namespace

// setFixedSize(sizeHint()) pins the button at the 30 by 26 of sizeHint, so a toolbar layout cannot
// stretch or squeeze it.
ToolbarPopUpButton::ToolbarPopUpButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
    // The menu is a child of the button, so Qt deletes it with the button; m_menu is a QPointer,
    // which turns null if the menu is deleted first.
    m_menu = new QMenu(this);
    if (const auto font = MenuFont::font())
        m_menu->setFont(*font);
    // The button repaints whenever the main-window status changes, because paintEvent draws the
    // full-colour look only in the main window.
    connect(&MainWindowStatus::shared(), &MainWindowStatus::changed, this,
            qOverload<>(&QWidget::update));
}

ToolbarPopUpButton::~ToolbarPopUpButton() = default;

void ToolbarPopUpButton::setVariants(const std::vector<Variant>& variants,
                                     const QString& defaultsKey)
{
    m_variants = variants;
    m_defaultsKey = defaultsKey;
    // The menu is rebuilt from the new list before selectIndex runs, since selectIndex checks the
    // index against m_variants.size(); with an empty list storedIndex still gives 1, which
    // selectIndex rejects.
    rebuildMenu();
    selectIndex(storedIndex(defaultsKey, int(variants.size())));
}

void ToolbarPopUpButton::rebuildMenu()
{
    // Clearing first keeps a second call to setVariants from appending to the old items.
    m_menu->clear();
    for (size_t i = 0; i < m_variants.size(); ++i) {
        const Variant& v = m_variants[i];
        // Each item's icon is the variant's picture as a template in the window-text colour, at
        // the device pixel ratio and palette of the moment the menu is built, since only
        // setVariants rebuilds it.
        QAction* item =
            m_menu->addAction(QIcon(QPixmap::fromImage(ToolbarImages::templateImage(
                                  ToolbarImages::image(v.imageName, devicePixelRatioF()),
                                  palette().color(QPalette::WindowText)))),
                              v.title);
        // Menu indices start at 1, so the vector's entry 0 is index 1 and entry 1 is index 2.
        const int index = int(i) + 1;
        connect(item, &QAction::triggered, this, [this, index] { menuChose(index); });
    }
}

void ToolbarPopUpButton::selectIndex(int index)
{
    // Out-of-range indices are ignored and keep the earlier choice, so m_selectedIndex - 1 stays a
    // valid position in m_variants whenever the list is not empty; with no variants every index is
    // rejected.
    if (index < 1 || index > int(m_variants.size()))
        return;
    m_selectedIndex = index;
    update();
}

int ToolbarPopUpButton::tag() const
{
    // -1 answers for a button without variants; otherwise it is the tag of the entry at
    // m_selectedIndex - 1.
    if (m_variants.empty())
        return -1;
    return m_variants[size_t(m_selectedIndex - 1)].tag;
}

void ToolbarPopUpButton::setState(bool on)
{
    if (on == m_state)
        return;
    m_state = on;
    update();
}

void ToolbarPopUpButton::sendAction()
{
    // The state flips before the signal, so receivers of actionSent read the new state through
    // state().
    setState(!m_state);
    emit actionSent(this);
}

bool ToolbarPopUpButton::performKeyEquivalent(const QString& text, Qt::KeyboardModifiers modifiers)
{
    // Example: with key equivalent "A", the text "a" or "A" matches; an empty key equivalent never
    // matches anything.
    if (m_keyEquivalent.isEmpty() || text.toLower() != m_keyEquivalent.toLower())
        return false;
    // The keypad flag says where a key is, not that a modifier is held.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    sendAction();
    return true;
}

void ToolbarPopUpButton::mousePressEvent(QMouseEvent* event)
{
    // Other buttons get QAbstractButton's default handling; only the left button runs the
    // click-or-hold logic.
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    m_mouseIsDown = true;
    m_menuWasShown = false;
    // Each press takes a new number, which the timer below captures.
    const std::uint32_t press = ++m_mouseDownCounter;
    m_highlighted = true;
    update();
    // After holdDelayMs (200 ms) the menu opens only if the button is still down and no newer
    // press has begun; e.g. press 1 released at 100 ms and press 2 at 150 ms: press 1's timer sees
    // counter 2 and does nothing.
    QTimer::singleShot(holdDelayMs, this, [this, press] {
        if (!m_mouseIsDown || press != m_mouseDownCounter)
            return;
        // The flag is set before the menu opens, so the release that follows does not count as a
        // click.
        m_menuWasShown = true;
        showMenu();
    });
}

void ToolbarPopUpButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    m_mouseIsDown = false;
    // A release after the menu has opened belongs to the menu, so only a release before the hold
    // delay sends the action.
    if (!m_menuWasShown)
        sendAction();
    m_highlighted = false;
    update();
}

void ToolbarPopUpButton::showMenu()
{
    // popup returns at once, without waiting for a choice; a choice arrives later through the
    // item's triggered signal, which calls menuChose.
    m_menu->popup(mapToGlobal(rect().bottomLeft()));
}

void ToolbarPopUpButton::menuChose(int index)
{
    selectIndex(index);
    sendAction();
    // The stored value is the menu index (1 or 2), the form storedIndex reads back.
    if (!m_defaultsKey.isEmpty())
        UserDefaults::standard().setValue(m_defaultsKey, qint64(m_selectedIndex));
    // Nobody switched the tool on: send once more, so the chosen variant is on.
    if (!m_state)
        sendAction();
}

void ToolbarPopUpButton::enterEvent(QEnterEvent* event)
{
    m_highlighted = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolbarPopUpButton::leaveEvent(QEvent* event)
{
    // The open menu takes the pointer away; the press it took over has ended for the button.
    m_highlighted = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ToolbarPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    // The corner arrow is drawn first, so the tool picture lies over it, and it is aligned to the
    // bottom-right corner in whole points; deviceIndependentSize is the pixel size divided by the
    // image's ratio.
    if (m_highlighted && isEnabled()) {
        const QImage arrow = ToolbarImages::image(arrowImageName, ratio);
        const QSizeF a = arrow.deviceIndependentSize();
        painter.drawImage(
            QPointF(std::round(width() - a.width()), std::round(height() - a.height())), arrow);
    }
    // Without variants only the corner arrow can show.
    if (m_variants.empty())
        return;
    QImage image = ToolbarImages::image(m_variants[size_t(m_selectedIndex - 1)].imageName, ratio);
    // The full-colour look needs the tool off, enabled and in the main window; otherwise the
    // picture becomes a template, in Highlight when on and WindowText when off, taken from the
    // Disabled colour group when the button is disabled.
    const bool fullColour = !m_state && isEnabled() && MainWindowStatus::isMain(this);
    if (!fullColour) {
        const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
        image = ToolbarImages::templateImage(
            image, palette().color(group, m_state ? QPalette::Highlight : QPalette::WindowText));
    }
    // Example: a 20-point-wide picture on the 30-point button gives round(15 - 10) - 1 = 4 as its
    // x.
    const QSizeF s = image.deviceIndependentSize();
    // One point left of centre.
    painter.drawImage(QPointF(std::round(width() / 2.0 - s.width() / 2) - 1,
                              std::round(height() / 2.0 - s.height() / 2)),
                      image);
}

} // namespace scrivlet
