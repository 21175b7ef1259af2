// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/ui/SavePanel.h"

namespace scrivlet {

namespace {
// The one installed presenter; it starts null, so shared() answers nullptr until setShared is
// called.
SavePanelPresenter* g_shared = nullptr;
}

SavePanelPresenter* SavePanelPresenter::shared()
{
    return g_shared;
}

void SavePanelPresenter::setShared(SavePanelPresenter* presenter)
{
    g_shared = presenter;
}

} // namespace scrivlet
