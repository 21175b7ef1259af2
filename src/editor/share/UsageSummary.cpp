// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/share/UsageSummary.h"

namespace scrivlet {

// Copies the usage field by field; each mark count becomes a (usage name, count) pair in the
// summary, in the same order as usage.markCounts and with any repeats kept.
DocumentSummary UsageSummary::fromDocumentUsage(const DocumentUsage& usage)
{
    DocumentSummary summary;
    summary.inputType = usage.inputType;
    summary.isVideo = usage.isVideo;
    summary.duration = usage.duration;
    summary.annotations = usage.annotations;
    for (const DocumentUsage::MarkCount& entry : usage.markCounts)
        summary.markCounts.emplace_back(entry.usageName, entry.count);
    summary.fileType = usage.fileType;
    return summary;
}

} // namespace scrivlet
