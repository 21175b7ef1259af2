// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's upload with the maker's service selected.
#include "app/sharing/ShareFixture.h"

#include "sharing/clients/OrveltClient.h"

namespace scrivlet::test {
namespace {

class OrveltShareTest : public ShareFixture {
protected:
    void SetUp() override
    {
        ShareFixture::SetUp();
        defaults().setValue(sharing::keys::uploadServiceType, int(ServiceType::Orvelt));
        linkOrvelt();
        m_orveltApi.setHandler([](const FakeHttpRequest& r) -> std::optional<FakeHttpResponse> {
            if (r.path == "/files")
                return json({{"bucket", "shots-1"}, {"fileId", "f-1"}, {"key", "k"}});
            return json({{"id", "s7Xk"}});
        });
    }
};

TEST_F(OrveltShareTest, AnUploadPutsTheShortLinkOnTheClipboard)
{
    m_orveltStorage.setDefaultResponse(FakeHttpResponse{204, "", "text/plain"});
    choose(ExportActionType::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_clipboard.texts.isEmpty(); }, 10000));
    EXPECT_EQ(m_clipboard.texts.back(), QStringLiteral("https://short.test/s7Xk"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isUILocked(); }, 5000));
    expectUnlocked();
}

// The service's own errors reach the window as they came: shown as a general failure, and the
// window is released; the user is signed out.
TEST_F(OrveltShareTest, AFailedUploadIsShownReleasesTheWindowAndSignsOut)
{
    m_orveltStorage.setDefaultResponse(FakeHttpResponse{200, "", "text/plain"});
    choose(ExportActionType::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_orveltStorage.requests().empty(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller().isUILocked(); }, 10000));
    settle();
    const QStringList texts = overlayTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QStringLiteral("Something went wrong"));
    expectUnlocked();
    EXPECT_TRUE(m_clipboard.texts.isEmpty());
    EXPECT_FALSE(OrveltClient::shared().isLinked());
}

} // namespace
} // namespace scrivlet::test
