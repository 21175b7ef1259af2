// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UsageEvents.h"
#include "analytics/AnalyticsConstants.h"
#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "model/DocumentUsage.h"
#include "model/export/Export.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

class UsageEventsTest : public ::testing::Test {
protected:
    // Clears the disable flag so that events are not held back, starts the recording client and
    // makes it the client events go to. An empty service describer is installed as well.
    void SetUp() override
    {
        UserDefaults::standard().remove(analytics::keys::disableMixpanel);
        m_events->start(QString());
        MixpanelEventt::setClient(m_events);
        MixpanelEventt::setServiceDescriber({});
    }
    // Removes the client so that a later test does not record into this one.
    void TearDown() override { MixpanelEventt::setClient(nullptr); }

    // Posts the saved notification with no sender and the usage stored under Export::usageKey,
    // which is the form UsageEvents reads.
    static void announceSave(const DocumentUsage& usage)
    {
        NotificationCenter::defaultCenter().post(Export::outputSavedNotification, nullptr,
                                                 {{Export::usageKey, Value::custom(usage)}});
    }

    // Puts back the two shared settings these tests change.
    test::SettingsGuard m_guard{
        {analytics::keys::disableMixpanel, analytics::keys::applicationType}};
    std::shared_ptr<RecordingEventClient> m_events = std::make_shared<RecordingEventClient>();
};

// What the export sheet's save reported before the model left the events to the application:
// one "Output" event of type Save with the document's summary, at once.
TEST_F(UsageEventsTest, ASaveFromTheSheetIsTheOutputEventOfTypeSave)
{
    // Application type 0 appears below as "Dock".
    UserDefaults::standard().setValue(analytics::keys::applicationType, 0);
    DocumentUsage usage;
    // Input type 2 is expected to appear as Input Type "Snapshot" with Snapshot Type "Window".
    usage.inputType = 2;
    usage.annotations = 3;
    usage.markCounts = {{"Arrows", 2},
                        {"Lines", 0},
                        {"Rectangles", 0},
                        {"Ovals", 0},
                        {"Rectange Overlays", 1},
                        {"Oval Overlays", 0},
                        {"Pens", 0},
                        {"Pixelates", 0},
                        {"Texts", 0}};
    // Export::jpegType appears as File Type "public.jpeg".
    usage.fileType = Export::jpegType;
    // The UsageEvents object has to exist before the post; the save is only turned into an event
    // while it is alive.
    const UsageEvents events;
    announceSave(usage);

    // Exactly one event is sent, and it is sent at once.
    ASSERT_EQ(m_events->names(), QStringList{analytics::events::output});
    const QJsonObject expected{
        {"Input Type", "Snapshot"},
        {"Snapshot Type", "Window"},
        {"Output Type", "Save"},
        {"Output Content", "Image"},
        {"Link Type", "N/A"},
        {"Service", "N/A"},
        {"Annotations", 3},
        {"Duration", 0},
        {"Arrows", 2},
        {"Lines", 0},
        {"Rectange Overlays", 1},
        {"Oval Overlays", 0},
        {"Rectangles", 0},
        {"Ovals", 0},
        {"Texts", 0},
        {"Pens", 0},
        {"Pixelates", 0},
        {"File Type", "public.jpeg"},
        {"Application Type", "Dock"},
    };
    // The whole object is compared, so any extra or missing key fails. A save of an image gives
    // "N/A" for Link Type and Service, and a Duration of 0.
    EXPECT_EQ(m_events->events()[0].properties, expected);
}

// Three saves are posted, and only the first becomes an event. The second comes after its listener
// has been destroyed, and the third carries no usage.
TEST_F(UsageEventsTest, ARecordingReportsItsLengthAndNothingIsSentOnceItIsGone)
{
    DocumentUsage usage;
    usage.inputType = 6;
    usage.isVideo = true;
    // With isVideo set, Output Content is "Video", and the 4.5 duration is passed through
    // unchanged.
    usage.duration = 4.5;
    {
        const UsageEvents events;
        announceSave(usage);
    }
    // No UsageEvents object is alive at this point.
    announceSave(usage);
    // A save that carries no usage is no event either.
    const UsageEvents events;
    NotificationCenter::defaultCenter().post(Export::outputSavedNotification);

    ASSERT_EQ(m_events->names(), QStringList{analytics::events::output});
    const QJsonObject sent = m_events->events()[0].properties;
    EXPECT_EQ(sent.value("Output Content").toString(), QStringLiteral("Video"));
    EXPECT_DOUBLE_EQ(sent.value("Duration").toDouble(), 4.5);
}

} // namespace
