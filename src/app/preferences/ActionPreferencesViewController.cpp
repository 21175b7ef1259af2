// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/preferences/ActionPreferencesViewController.h"

#include "app/preferences/ActionTableCellView.h"
#include "platform/framework/settings/UserDefaults.h"
#include "sharing/SharingConstants.h"
#include "sharing/ui/ExportActionsController.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace scrivlet {

namespace {

// Row height in pixels for every row, set through the vertical header's default section size; each
// cell widget is laid out inside that height.
constexpr int kRowHeight = 32;

} // namespace

ActionPreferencesViewController::ActionPreferencesViewController(ExportActionsController& actions,
                                                                 QWidget* parent)
    : QWidget(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("ActionPreferencesViewController"));
    // The table only hosts one cell widget per row: no headers, no selection, no grid and no
    // focus, so clicks go to each cell's checkbox.
    m_table = new QTableWidget(this);
    m_table->setColumnCount(1);
    m_table->setHorizontalHeaderLabels({QStringLiteral("ActionColumn")});
    m_table->horizontalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setShowGrid(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    // Rows are built before the observation is made, so the pane is filled at once; after that,
    // any change to the upload service setting rebuilds every row.
    reloadData();
    // Each cell copies the action's picture, title and toolbar state when it is made, so a rebuild
    // is the only way a changed service picture reaches the rows.
    m_serviceObservation = UserDefaults::standard().observe(
        sharing::keys::uploadServiceType, [this](const Change&) { reloadData(); });
}

ActionPreferencesViewController::~ActionPreferencesViewController() = default;

QIcon ActionPreferencesViewController::toolbarItemImage() const
{
    return QIcon::fromTheme(QStringLiteral("document-send"));
}

int ActionPreferencesViewController::numberOfRows() const
{
    return int(m_actions.exportActions().size());
}

ActionTableCellView* ActionPreferencesViewController::cell(int row) const
{
    return qobject_cast<ActionTableCellView*>(m_table->cellWidget(row, 0));
}

void ActionPreferencesViewController::reloadData()
{
    // Setting the count to 0 first drops every old row with its cell widget, so the rebuild starts
    // empty instead of keeping cells made for the previous service.
    m_table->setRowCount(0);
    m_table->setRowCount(numberOfRows());
    int row = 0;
    for (const auto& action : m_actions.exportActions()) {
        auto* view = new ActionTableCellView(*action);
        // Only the int tag is captured, not the cell, because the cell is thrown away on the next
        // reload while the connection dies with it.
        const int tag = view->tag();
        connect(view->toggleButton(), &QCheckBox::clicked, this,
                [this, tag](bool on) { toggleInToolbar(tag, on); });
        m_table->setCellWidget(row++, 0, view);
    }
}

void ActionPreferencesViewController::toggleInToolbar(int tag, bool on)
{
    for (const auto& action : m_actions.exportActions()) {
        // Matches the tag the cell took from exportActionType(); the first match wins, so with two
        // actions of the same type only the earlier one changes.
        if (int(action->exportActionType()) == tag) {
            action->setShowInToolbar(on);
            return;
        }
    }
}

} // namespace scrivlet
