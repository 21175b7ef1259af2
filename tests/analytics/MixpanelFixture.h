// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/AnalyticsConstants.h"
#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace scrivlet::test {

// The counts of marks as the program reports them: one per kind of mark it knows, in the order
// of its kinds, with `counts` given in that order (missing ones are 0).
inline std::vector<std::pair<QString, int>> markCounts(std::initializer_list<int> counts = {})
{
    static const char* const names[] = {"Arrows",        "Lines",      "Rectange Overlays",
                                        "Oval Overlays", "Rectangles", "Ovals",
                                        "Texts",         "Pens",       "Pixelates"};
    std::vector<std::pair<QString, int>> all;
    auto count = counts.begin();
    for (const char* name : names)
        all.emplace_back(QString::fromLatin1(name), count == counts.end() ? 0 : *count++);
    return all;
}

// Mixpanel reads the program's own settings, so every test starts and ends with the service keys
// removed, a fresh recording client installed and no service describer.
class MixpanelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearSettings();
        MixpanelEventt::setClient(m_client);
        MixpanelEventt::setServiceDescriber({});
    }
    void TearDown() override
    {
        clearSettings();
        MixpanelEventt::setClient(nullptr);
        MixpanelEventt::setServiceDescriber({});
    }

    static UserDefaults& settings() { return UserDefaults::standard(); }
    static void setDisabled(bool disabled)
    {
        settings().setValue(analytics::keys::disableMixpanel, disabled);
    }

    std::shared_ptr<RecordingEventClient> m_client = std::make_shared<RecordingEventClient>();

private:
    static QStringList storedKeys()
    {
        namespace keys = analytics::keys;
        return {keys::disableMixpanel, keys::applicationType, keys::mixpanelToken,
                keys::mixpanelApiRoot, keys::segmentWriteKey, keys::segmentApiRoot};
    }
    // The shared Segment instance keeps the ids it wrote for the rest of the run, so the stored
    // ones can go back as they were.
    static void clearSettings()
    {
        for (const QString& key : storedKeys())
            settings().remove(key);
    }

    SettingsGuard m_settings{storedKeys()
                             << analytics::keys::anonymousId << analytics::keys::userId};
};

} // namespace scrivlet::test
