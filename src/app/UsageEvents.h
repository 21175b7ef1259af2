// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/NotificationCenter.h"

namespace scrivlet {

// Sends the usage events of what the model announces, so the model itself knows nothing of
// usage events: a save from the export sheet (Export::outputSavedNotification) is the "Output"
// event of output type Save, sent at once, with the document's summary.
//
// Listens for as long as it lives. Main thread only.
class UsageEvents {
public:
    UsageEvents();

private:
    NotificationCenter::Token m_outputSaved;
};

} // namespace scrivlet
