// SPDX-License-Identifier: GPL-3.0-or-later
// A finished upload from an editor window posts "Upload Complete" to the desktop's notification
// server: here python-dbusmock's notification daemon on the suite's private session bus.
#include "app/sharing/ShareFixture.h"

#include "support/MockNotificationServer.h"

namespace scrivlet::test {
namespace {

class UploadNotificationTest : public ShareFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        ShareFixture::SetUp();
        // The desktop's own notification server this time.
        Uploader::setShared(&m_desktopServices);
        m_desktop.setIsActive([] { return false; });
        // The share menu's items go to the active window, which the window manager picks.
        widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(widget()));
    }
    void TearDown() override
    {
        ShareFixture::TearDown();
        m_server.stop();
    }

    MockNotificationServer m_server;
    UserNotificationCenter m_desktop;
    UploadService m_desktopServices{&m_desktop};
};

TEST_F(UploadNotificationTest, AFinishedUploadIsAnnouncedWithItsFileName)
{
    defaults().setValue(sharing::keys::uploadServiceType, 1);
    linkDropbox();
    m_dropboxContent.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
        return json({{"path_display", "/<b>Shot</b> & co.png"}});
    });
    m_dropboxApi.setHandler([](const FakeHttpRequest&) -> std::optional<FakeHttpResponse> {
        return json({{"url", "https://www.dropbox.test/s/abc/Shot.png?dl=0"}});
    });

    choose(ExportActionType::Upload);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !MockNotificationServer::notifyCalls().isEmpty(); },
                                MockNotificationServer::kWaitMs));
    const QVariantList call = MockNotificationServer::notifyCalls().first();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[3].toString(), "Upload Complete");
    EXPECT_EQ(call[4].toString(), "&lt;b&gt;Shot&lt;/b&gt; &amp; co.png");
    EXPECT_EQ(m_clipboard.texts, QStringList{"https://www.dropbox.test/s/abc/Shot.png?dl=0"});
    EXPECT_TRUE(draftWritten());
    expectUnlocked();
}

} // namespace
} // namespace scrivlet::test
