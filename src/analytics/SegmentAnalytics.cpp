// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/SegmentAnalytics.h"

#include "analytics/AnalyticsConstants.h"
#include "platform/base/core/Log.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUuid>

namespace scrivlet {

namespace {

namespace keys = analytics::keys;
const QString kServiceName = QStringLiteral("Segment");
const QString kTrackPath = QStringLiteral("/v1/track");
const QString kIdentifyPath = QStringLiteral("/v1/identify");

QString setting(const UserDefaults& defaults, const QString& key)
{
    // A setting that is absent gives an empty string, which the constructor reads as not
    // configured.
    return defaults.stringValue(key).value_or(QString());
}

// The stored id when it is one; the settings file is outside input, and an id that is not a
// UUID (empty, a number, a stray text) would mix this user with others.
std::optional<QString> storedAnonymousId(const UserDefaults& defaults)
{
    const Value stored = defaults.value(keys::anonymousId);
    // A stored value that is not text, or text QUuid cannot parse (isNull), counts as no id, so
    // the constructor makes a new one.
    if (!stored.string() || QUuid::fromString(*stored.string()).isNull())
        return std::nullopt;
    return *stored.string();
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

SegmentAnalytics::SegmentAnalytics(UserDefaults& defaults)
    : m_defaults(defaults), m_http(QUrl(setting(defaults, keys::segmentApiRoot)))
{
    const QString writeKey = setting(defaults, keys::segmentWriteKey);
    // Both must be set: with a write key but an empty API root, for example, send() returns
    // without posting.
    m_configured = !writeKey.isEmpty() && !m_http.apiRoot().isEmpty();
    // Segment's basic authorisation: the write key as user name and an empty password.
    m_http.setBasicAuth(writeKey, QString());
    m_http.setExpectsJsonReply(true);

    // An empty stored user id stays unset, so events carry no "userId" until identifyWithEmail
    // gives one.
    if (const Value stored = defaults.value(keys::userId); stored.string())
        m_userID = nonEmpty(*stored.string());

    if (std::optional<QString> stored = storedAnonymousId(defaults)) {
        m_anonymousUserID = *stored;
    } else {
        // Qt spells UUIDs in lower case; the id has always been the upper-case form.
        m_anonymousUserID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        // Written back at once so the next launch reads the same id instead of making another.
        defaults.setValue(keys::anonymousId, m_anonymousUserID);
    }
}

SegmentAnalytics& SegmentAnalytics::sharedInstance()
{
    // A function-local static: made on the first call, on the program's settings, and kept for the
    // rest of the run.
    static SegmentAnalytics instance(UserDefaults::standard());
    return instance;
}

void SegmentAnalytics::track(const QString& event)
{
    send(kTrackPath, eventBody(event));
}

void SegmentAnalytics::track(const QString& event, const QJsonObject& properties)
{
    QJsonObject body = eventBody(event);
    // Only this overload adds "properties"; track(event) sends the body without it.
    body.insert(QStringLiteral("properties"), properties);
    send(kTrackPath, body);
}

QJsonObject SegmentAnalytics::eventBody(const QString& event) const
{
    QJsonObject body{{QStringLiteral("anonymousId"), m_anonymousUserID},
                     {QStringLiteral("event"), event}};
    if (m_userID)
        body.insert(QStringLiteral("userId"), *m_userID);
    return body;
}

void SegmentAnalytics::identifyWithEmail(const std::optional<QString>& email,
                                         const std::optional<QString>& userId)
{
    QJsonObject traits;
    // An absent or empty email leaves the traits empty, but the call still goes out.
    if (const std::optional<QString> given = nonEmpty(email))
        traits.insert(QStringLiteral("email"), *given);
    QJsonObject body{{QStringLiteral("anonymousId"), m_anonymousUserID},
                     {QStringLiteral("traits"), traits}};
    if (const std::optional<QString> given = nonEmpty(userId)) {
        // Kept and stored before the request, so every eventBody from now on includes this
        // "userId", whether or not the identify call succeeds.
        m_userID = given;
        m_defaults.setValue(keys::userId, *given);
        body.insert(QStringLiteral("userId"), *given);
    }
    send(kIdentifyPath, body);
}

void SegmentAnalytics::send(const QString& path, const QJsonObject& body)
{
    // Unconfigured calls return here silently: no request and no log line.
    if (!m_configured)
        return;
    m_http.postJson(path, QJsonDocument(body), [](const HttpReply& reply) {
        // A failed reply is only logged; the body is not kept for another try.
        if (reply.error)
            Log::warning(analytics::logs::category,
                         analytics::logs::failedToSend(kServiceName, reply.error->description));
    });
}

} // namespace scrivlet
