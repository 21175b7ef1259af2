// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"
#include "platform/framework/ui/PreferencesPane.h"

#include <QWidget>

class QTableWidget;

namespace scrivlet {

class ActionTableCellView;
class ExportActionsController;

// The Actions pane: one row per share action, in menu order, whose box puts the action in the
// editor's toolbar (every open editor follows at once). The rows are made again whenever the
// upload service changes, since the Upload row's picture is the service's.
class ActionPreferencesViewController final : public QWidget, public PreferencesPane {
    Q_OBJECT
public:
    explicit ActionPreferencesViewController(ExportActionsController& actions,
                                             QWidget* parent = nullptr);
    ~ActionPreferencesViewController() override;

    QString identifier() const override { return QStringLiteral("ActionsPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override { return QStringLiteral("Actions"); }
    QWidget* view() override { return this; }

    int numberOfRows() const;
    ActionTableCellView* cell(int row) const;
    // The first action of type `tag` goes into the toolbar, or out of it; an unknown tag
    // changes nothing.
    void toggleInToolbar(int tag, bool on);
    void reloadData();

    QTableWidget* tableView() const { return m_table; }

private:
    ExportActionsController& m_actions;
    QTableWidget* m_table = nullptr;
    Observation m_serviceObservation;
};

} // namespace scrivlet
