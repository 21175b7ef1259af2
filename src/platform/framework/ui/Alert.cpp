// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/ui/Alert.h"

namespace scrivlet {

namespace {
// The one installed presenter; it starts null, so shared() answers nullptr until setShared runs.
AlertPresenter* g_shared = nullptr;
}

AlertPresenter* AlertPresenter::shared()
{
    return g_shared;
}

void AlertPresenter::setShared(AlertPresenter* presenter)
{
    g_shared = presenter;
}

} // namespace scrivlet
