// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/DocumentSummary.h"
#include "model/DocumentUsage.h"

namespace scrivlet {

// The bridge between a document's account of its use and the usage event: the model and the
// usage events sit side by side and know nothing of each other, so the layers above both (the
// share actions, the application's usage events) translate here.
class UsageSummary {
public:
    static DocumentSummary fromDocumentUsage(const DocumentUsage& usage);
};

} // namespace scrivlet
