// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ToolbarExportActions.h"

#include <QPointer>

namespace scrivlet {

namespace {

// No export action and no share menu: what the editor has until the sharing layer is installed.
class NoExportActions final : public ToolbarExportActions {
public:
    std::vector<Item> items() const override { return {}; }
    void popUpShareMenu(QWidget*) override {}
};

NoExportActions& minimal()
{
    static NoExportActions* actions = new NoExportActions();
    return *actions;
}

QPointer<ToolbarExportActions>& installed()
{
    static QPointer<ToolbarExportActions> actions;
    return actions;
}

} // namespace

ToolbarExportActions::~ToolbarExportActions() = default;

ToolbarExportActions& ToolbarExportActions::shared()
{
    if (ToolbarExportActions* actions = installed().data())
        return *actions;
    return minimal();
}

void ToolbarExportActions::setShared(ToolbarExportActions* actions)
{
    if (installed().data() == actions)
        return;
    installed() = actions;
    // Toolbars listen to the minimal one as well as to whichever is installed.
    emit minimal().replaced();
}

} // namespace scrivlet
