// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UsageEvents.h"

#include "analytics/MixpanelEventt.h"
#include "editor/share/UsageSummary.h"
#include "model/DocumentUsage.h"
#include "model/export/Export.h"

namespace scrivlet {

UsageEvents::UsageEvents()
{
    // The token is kept as a member. The observation lasts for as long as this object holds it.
    m_outputSaved = NotificationCenter::defaultCenter().observe(
        Export::outputSavedNotification, nullptr, [](const Notification& notification) {
            const auto it = notification.userInfo.find(Export::usageKey);
            const DocumentUsage* usage =
                it == notification.userInfo.end() ? nullptr : it->second.custom<DocumentUsage>();
            // A notification without the usage entry, or whose entry yields no `DocumentUsage`,
            // sends nothing.
            if (!usage)
                return;
            MixpanelEventt event =
                MixpanelEventt::initForDocument(UsageSummary::fromDocumentUsage(*usage));
            // The output type is set before the commit, because committing is what sends the
            // event.
            event.setOutputType(MixpanelEventt::OutputType::Save);
            event.commitEvent();
        });
}

} // namespace scrivlet
