// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/notifications/UserNotificationCenter.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

class FakeService : public NotificationService {
public:
    quint32 show(const UserNotification& n) override
    {
        shown.append(n);
        return refuse ? 0 : quint32(shown.size() + 100);
    }
    void setActivationHandler(Activated handler) override { click = std::move(handler); }

    QList<UserNotification> shown;
    Activated click;
    bool refuse = false;
};

class RecordingDelegate : public UserNotificationDelegate {
public:
    bool shouldPresent(const UserNotification& n) override
    {
        return n.userInfo.value(QStringLiteral("forceShow")).toBool();
    }
    void didActivate(const UserNotification& n) override { activated.append(n); }
    QList<UserNotification> activated;
};

UserNotification upload(const QString& link, bool forceShow)
{
    return {QStringLiteral("Upload Complete"),
            link,
            {{QStringLiteral("link"), link}, {QStringLiteral("forceShow"), forceShow}}};
}

class UserNotificationCenterTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_center.setDelegate(&m_delegate);
        m_center.setIsActive([this] { return m_active; });
    }
    FakeService m_service;
    UserNotificationCenter m_center{&m_service};
    RecordingDelegate m_delegate;
    bool m_active = false;
};

TEST_F(UserNotificationCenterTest, WhileActiveOnlyWhatTheDelegateAsksForIsShown)
{
    m_active = true;
    m_center.deliver(upload("https://a.example/1", false));
    EXPECT_TRUE(m_service.shown.isEmpty());
    m_center.deliver(upload("https://a.example/2", true));
    ASSERT_EQ(m_service.shown.size(), 1);
    EXPECT_EQ(m_service.shown.first().informativeText, QStringLiteral("https://a.example/2"));

    m_active = false;
    m_center.deliver(upload("https://a.example/3", false));
    EXPECT_EQ(m_service.shown.size(), 2);
}

TEST_F(UserNotificationCenterTest, AClickReachesTheDelegateWithItsNotification)
{
    m_center.deliver(upload("https://a.example/1", false));
    m_center.deliver(upload("https://a.example/2", false));
    m_service.click(101);
    m_service.click(999); // not ours
    ASSERT_EQ(m_delegate.activated.size(), 1);
    EXPECT_EQ(m_delegate.activated.first().userInfo.value("link").toString(),
              QStringLiteral("https://a.example/1"));
}

TEST_F(UserNotificationCenterTest, OnlyTheLatestNotificationsAreRemembered)
{
    for (int i = 0; i < UserNotificationCenter::kRemembered + 1; ++i)
        m_center.deliver(upload(QStringLiteral("https://a.example/%1").arg(i), false));
    m_service.click(101);
    EXPECT_TRUE(m_delegate.activated.isEmpty()) << "the first one is forgotten";
    m_service.click(quint32(100 + UserNotificationCenter::kRemembered + 1));
    EXPECT_EQ(m_delegate.activated.size(), 1);
}

} // namespace
