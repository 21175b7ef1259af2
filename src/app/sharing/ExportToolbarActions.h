// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/toolbar/ToolbarExportActions.h"

namespace scrivlet {

class ExportActionsController;

// The editor toolbar's view of the sharing layer's export actions: one toolbar item per action,
// shown where the user chose to see it, and the share button's menu. The application installs
// it (ToolbarExportActions::setShared) so every editor window's toolbar offers the actions.
class ExportToolbarActions final : public ToolbarExportActions {
    Q_OBJECT
public:
    explicit ExportToolbarActions(ExportActionsController& controller);

    std::vector<Item> items() const override;
    // Pops the share button's menu up under `anchor`.
    void popUpShareMenu(QWidget* anchor) override;

private:
    ExportActionsController& m_controller;
};

} // namespace scrivlet
