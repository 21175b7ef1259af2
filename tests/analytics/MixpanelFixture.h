// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/AnalyticsConstants.h"
#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "platform/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

#include <memory>

namespace scrivlet::test {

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
