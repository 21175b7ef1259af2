// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/SharingTestSupport.h"

#include "analytics/AnalyticsConstants.h"
#include "support/SettingsGuard.h"

#include <optional>

namespace scrivlet::test {

namespace {

// Created in SegmentEnvironment::SetUp and deleted in TearDown. segmentServer() dereferences it,
// so it is valid only between the two.
FakeHttpServer* segment = nullptr;

// Runs once around the whole test run. It routes segment.test to the fake and sets the write key
// and API root before any test starts, with SettingsGuard holding those two keys.
class SegmentEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        segment = new FakeHttpServer();
        ASSERT_TRUE(
            HttpClient::setRouteForTesting(QStringLiteral("segment.test"), segment->baseUrl()));
        settings.emplace(std::initializer_list<QString>{analytics::keys::segmentWriteKey,
                                                        analytics::keys::segmentApiRoot});
        UserDefaults::standard().setValue(analytics::keys::segmentWriteKey, QStringLiteral("wk"));
        UserDefaults::standard().setValue(analytics::keys::segmentApiRoot,
                                          QStringLiteral("https://segment.test"));
    }
    void TearDown() override
    {
        // Resetting the guard puts the two Segment settings back before the server they point at
        // is deleted.
        settings.reset();
        delete segment;
        segment = nullptr;
    }

private:
    std::optional<SettingsGuard> settings;
};

// gtest takes ownership of the environment. Registering it during static initialisation makes it
// run in any test binary that links this file.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new SegmentEnvironment);

} // namespace

FakeHttpServer& segmentServer()
{
    return *segment;
}

} // namespace scrivlet::test
