// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/net/HttpClient.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace scrivlet {

class UserDefaults;

// The Segment service, reached by our own JSON calls: named events ("/v1/track") and, after a
// sign-in to the maker's service, who the user is ("/v1/identify"). Every call is one POST with
// basic authorisation (user name the write key, empty password). A failure is only logged
// ("Failed to send Segment event. <error>"); nothing is retried, queued, stored or shown.
//
// The write key and the API root are settings, read when the instance is made. While either is
// empty the calls send nothing and report nothing: that is the state the program ships in.
//
// Main thread only.
class SegmentAnalytics {
public:
    // Reads the ids from `defaults`, making and storing the anonymous id on the first launch.
    explicit SegmentAnalytics(UserDefaults& defaults);
    SegmentAnalytics(const SegmentAnalytics&) = delete;
    SegmentAnalytics& operator=(const SegmentAnalytics&) = delete;

    // The one instance, on the program's settings, made on first use.
    static SegmentAnalytics& sharedInstance();

    // An event without properties: the body has no "properties" key.
    void track(const QString& event);
    void track(const QString& event, const QJsonObject& properties);
    // Tells the service who the signed-in user is. A given user id is kept (and stored) before
    // the request goes out, so later events carry it; without one, nothing changes and no
    // "userId" is sent. An empty string counts as not given.
    void identifyWithEmail(const std::optional<QString>& email,
                           const std::optional<QString>& userId);

    // The upper-case UUID sent as "anonymousId" with every call.
    const QString& anonymousUserID() const { return m_anonymousUserID; }
    // The user id sent as "userId" with every event, once known.
    const std::optional<QString>& userID() const { return m_userID; }
    // Whether a write key and an API root are set.
    bool isConfigured() const { return m_configured; }

private:
    // "anonymousId", "event" and, once known, "userId".
    QJsonObject eventBody(const QString& event) const;
    void send(const QString& path, const QJsonObject& body);

    UserDefaults& m_defaults;
    HttpClient m_http;
    bool m_configured = false;
    QString m_anonymousUserID;
    std::optional<QString> m_userID;
};

} // namespace scrivlet
