// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/PreferencesWindowController.h"

#include "platform/framework/ui/PreferencesPane.h"

#include <QAction>
#include <QActionGroup>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

namespace scrivlet {

// Only keeps the factory; nothing is built until window() is first called.
PreferencesWindowController::PreferencesWindowController(MakePanes makePanes)
    : m_makePanes(std::move(makePanes))
{
}

PreferencesWindowController::~PreferencesWindowController() = default;

QWidget* PreferencesWindowController::window()
{
    if (!m_window)
        loadWindow();
    return m_window.get();
}

const std::vector<PreferencesPane*>& PreferencesWindowController::panes()
{
    // Called for its side effect, so the panes exist before the list is returned.
    window();
    return m_panes;
}

void PreferencesWindowController::loadWindow()
{
    // A top-level window with no parent, owned by the unique_ptr; the toolbar, page stack and
    // button group are its children and are destroyed with it.
    m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("PreferencesWindow"));
    m_window->setWindowTitle(QStringLiteral("Preferences"));
    auto* toolbar = new QToolBar(m_window.get());
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setMovable(false);
    m_pages = new QStackedWidget(m_window.get());
    m_buttons = new QActionGroup(m_window.get());
    // Exclusive, so checking one pane's button unchecks the others.
    m_buttons->setExclusive(true);
    // The factory runs only here, and loadWindow runs only while m_window is empty, so the panes
    // are made once.
    m_panes = m_makePanes();
    for (PreferencesPane* pane : m_panes) {
        QWidget* page = pane->view();
        // Pages and buttons are added in m_panes order, so index i names the same pane in m_panes,
        // m_pages and m_buttons; selectPane and selectedPane rely on that.
        m_pages->addWidget(page);
        QAction* button = toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        button->setObjectName(pane->identifier());
        button->setCheckable(true);
        m_buttons->addAction(button);
        // m_pages is the context object, so the connection ends with the page stack.
        QObject::connect(button, &QAction::triggered, m_pages,
                         [this, page] { m_pages->setCurrentWidget(page); });
    }
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_pages, 1);
    // With no panes nothing is chosen, and selectedPane returns null.
    if (!m_panes.empty())
        selectPane(m_panes.front()->identifier());
}

bool PreferencesWindowController::selectPane(const QString& identifier)
{
    window();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i]->identifier() != identifier)
            continue;
        m_pages->setCurrentIndex(int(i));
        // setCurrentIndex does not move the toolbar's check mark, so the matching button is
        // checked here; setChecked does not emit triggered, so the page is not switched twice.
        m_buttons->actions().at(qsizetype(i))->setChecked(true);
        return true;
    }
    return false;
}

PreferencesPane* PreferencesWindowController::selectedPane() const
{
    // m_pages is null before the window is loaded, and the current index is -1 when the stack has
    // no pages.
    if (!m_pages || m_pages->currentIndex() < 0)
        return nullptr;
    return m_panes.at(size_t(m_pages->currentIndex()));
}

} // namespace scrivlet
