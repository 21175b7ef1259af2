// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/AnalyticsConstants.h"
#include "analytics/MixpanelEventt.h"
#include "analytics/RecordingEventClient.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/services/desktop/LinkOpener.h"
#include "platform/services/keychain/Keychain.h"
#include "platform/services/keychain/MemoryKeychain.h"
#include "platform/services/net/HttpClient.h"
#include "platform/services/net/NetworkReachability.h"
#include "sharing/SharingConstants.h"
#include "sharing/history/HistoryManager.h"
#include "sharing/services/DropboxSession.h"
#include "support/FakeHttpServer.h"
#include "support/FakeServiceHosts.h"
#include "support/LogCapture.h"
#include "support/SettingsGuard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace scrivlet::test {

// The Segment service of the whole run: SegmentAnalytics reads its settings once, so they are
// set, and its host routed to this fake, before any test runs.
FakeHttpServer& segmentServer();

// The settings that say which share actions show in the toolbar, "kShowActionInToolbar<Title>";
// the share actions write them all on their first start.
inline QStringList toolbarActionKeys()
{
    QStringList keys;
    for (const char* title :
         {"Upload", "Email", "Copy", "Message", "Tweet", "Post", "Save", "Drag"})
        keys << QStringLiteral("kShowActionInToolbar") + QLatin1String(title);
    return keys;
}

// Every service host of the sharing layer routed to a loopback fake, an in-memory keychain, a
// recording Mixpanel client, a browser that only records, and settings reset around each test.
class SharingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Keychain::setShared(m_keychain);
        m_mixpanel->start(QStringLiteral("token"));
        MixpanelEventt::setClient(m_mixpanel);
        NetworkReachability::overrideForTesting(false);
        LinkOpener::setOpenerForTesting([this](const QUrl& url) {
            m_opened.push_back(url);
            return true;
        });
        route(QStringLiteral("api.dropbox.test"), m_dropboxApi);
        route(QStringLiteral("content.dropbox.test"), m_dropboxContent);
        route(QStringLiteral("cloud.test"), m_cloud);
        route(QStringLiteral("storage.test"), m_storage);
        route(QStringLiteral("bitly.test"), m_bitly);
        route(QStringLiteral("api.orvelt.test"), m_orveltApi);
        route(orveltBucketHost(), m_orveltStorage);
        for (const auto& [key, value] : settings())
            defaults().setValue(key, value);
        DropboxSession::shared().forgetCachedTokensForTesting();
        HistoryManager::sharedManager().clearHistory();
        m_signOuts = NotificationCenter::defaultCenter().observe(
            sharing::notifications::serviceDidSignOut, nullptr,
            [this](const Notification&) { m_posted.push_back(QStringLiteral("signOut")); });
        m_signIns = NotificationCenter::defaultCenter().observe(
            sharing::notifications::serviceDidSignIn, nullptr,
            [this](const Notification&) { m_posted.push_back(QStringLiteral("signIn")); });
    }

    void TearDown() override
    {
        HttpClient::clearRoutesForTesting();
        route(QStringLiteral("segment.test"), segmentServer());
        for (const auto& [key, value] : settings())
            defaults().remove(key);
        for (const QString& key : {sharing::keys::dropboxUserName, sharing::keys::cloudAppEmail,
                                   sharing::keys::cloudUserName, sharing::keys::uploadServiceType,
                                   sharing::keys::dropboxLinkType, sharing::keys::cloudAppLinkType,
                                   QStringLiteral("kDisableAutoScalingKey")})
            defaults().remove(key);
        for (const QString& key : orveltAccountKeys())
            defaults().remove(key);
        LinkOpener::setOpenerForTesting(nullptr);
        NetworkReachability::overrideForTesting(std::nullopt);
        MixpanelEventt::setClient(nullptr);
        Keychain::setShared(nullptr);
    }

    static UserDefaults& defaults() { return UserDefaults::standard(); }

    // What the tests set, and what uploads and usage events write on their way: the history, the
    // signed-in accounts, the anonymous id the first event makes.
    static QStringList storedKeys()
    {
        QStringList keys{sharing::keys::dropboxUserName,
                         sharing::keys::cloudAppEmail,
                         sharing::keys::cloudUserName,
                         sharing::keys::uploadServiceType,
                         sharing::keys::dropboxLinkType,
                         sharing::keys::cloudAppLinkType,
                         sharing::keys::recentUploads,
                         analytics::keys::anonymousId,
                         QStringLiteral("kDisableAutoScalingKey")};
        for (const auto& [key, value] : settings())
            keys << key;
        keys << orveltAccountKeys();
        return keys;
    }

    // The maker's account as it is stored behind the test's auth host, and the start-page flag.
    static QStringList orveltAccountKeys()
    {
        using namespace sharing::keys;
        // The user id the sign-in tells the usage service, too.
        QStringList keys{haveLoggedInWithOrvelt, analytics::keys::userId};
        for (const QString& name : {orveltAccountFirstName, orveltAccountLastName,
                                    orveltAccountEmail, orveltAccountUserId})
            keys << QStringLiteral("auth.orvelt.test.") + name;
        return keys;
    }

    // The storage host of the bucket the Orvelt fake grants by default.
    static QString orveltBucketHost() { return QStringLiteral("shots-1.s3.test"); }

    // Stores an Orvelt sign-in for `email` with `token`.
    void linkOrvelt(const QString& email = QStringLiteral("ada@example.com"),
                    const QString& token = QStringLiteral("orvelt-token-1"))
    {
        defaults().setValue(QStringLiteral("auth.orvelt.test.OrveltAccountEmail"), email);
        m_keychain->setString(QStringLiteral("auth.orvelt.test.Orvelt/") + email, token);
    }

    static std::vector<std::pair<QString, QString>> settings()
    {
        return fakeServiceHostSettings(QStringLiteral("abc123"));
    }

    static void route(const QString& host, const FakeHttpServer& server)
    {
        ASSERT_TRUE(HttpClient::setRouteForTesting(host, server.baseUrl()));
    }

    // Stores a Dropbox sign-in that is good for an hour.
    void linkDropbox(const QString& accessToken = QStringLiteral("at1"))
    {
        const QJsonObject tokens{{"access_token", accessToken},
                                 {"refresh_token", "rt1"},
                                 {"expires_at", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
        m_keychain->setString(
            QStringLiteral("Dropbox/abc123"),
            QString::fromUtf8(QJsonDocument(tokens).toJson(QJsonDocument::Compact)));
        DropboxSession::shared().forgetCachedTokensForTesting();
    }

    void linkCloudApp(const QString& email = QStringLiteral("ada@example.com"),
                      const QString& password = QStringLiteral("s3cret pass"))
    {
        defaults().setValue(sharing::keys::cloudAppEmail, email);
        m_keychain->setString(QStringLiteral("CloudApp/") + email, password);
    }

    // How many events named `name` the Segment fake has received so far.
    static size_t segmentEvents(const QString& name)
    {
        size_t count = 0;
        for (const FakeHttpRequest& r : segmentServer().requests()) {
            if (r.json().object().value("event").toString() == name)
                ++count;
        }
        return count;
    }

    // Whether any log line holds `secret`.
    bool logged(const LogCapture& log, const QString& secret) const
    {
        for (const QString& line : log.texts()) {
            if (line.contains(secret))
                return true;
        }
        return false;
    }

    // First, so the settings go back after everything that could still write them.
    SettingsGuard m_settingsGuard{storedKeys()};
    std::shared_ptr<MemoryKeychain> m_keychain = std::make_shared<MemoryKeychain>();
    std::shared_ptr<RecordingEventClient> m_mixpanel = std::make_shared<RecordingEventClient>();
    FakeHttpServer m_dropboxApi;
    FakeHttpServer m_dropboxContent;
    FakeHttpServer m_cloud;
    FakeHttpServer m_storage;
    FakeHttpServer m_bitly;
    FakeHttpServer m_orveltApi;
    FakeHttpServer m_orveltStorage;
    std::vector<QUrl> m_opened;
    std::vector<QString> m_posted;
    NotificationCenter::Token m_signOuts;
    NotificationCenter::Token m_signIns;
};

// Links no service may hand out as an upload's result, by the kind of harm.
struct HostileLink {
    const char* name;
    QString link;
};

inline void PrintTo(const HostileLink& c, std::ostream* os)
{
    *os << c.name;
}

inline std::vector<HostileLink> hostileLinks()
{
    const QString web = QStringLiteral("https://www.dropbox.test/s/abc123/");
    return {
        {"Script", QStringLiteral("javascript:alert(document.cookie)")},
        {"LocalFile", QStringLiteral("file:///etc/passwd")},
        {"Data", QStringLiteral("data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==")},
        {"Escape", web + QStringLiteral("Shot\x1b[2J.png")},
        {"CarriageReturn", web + QStringLiteral("Shot\r.png")},
        {"LineFeed", web + QStringLiteral("Shot\n.png")},
        {"TooLong", web + QString(HistoryItem::kMaxLinkLength + 1 - web.size(), u'a')},
        {"Empty", QString()},
    };
}

inline FakeHttpResponse json(const QJsonObject& object, int status = 200)
{
    return FakeHttpResponse{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

} // namespace scrivlet::test
