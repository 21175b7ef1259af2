// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/HttpEventClient.h"

#include "analytics/AnalyticsConstants.h"
#include "platform/base/core/Log.h"

#include <QJsonArray>

namespace scrivlet {

namespace {
const QString kServiceName = QStringLiteral("Mixpanel");
const QString kTrackPath = QStringLiteral("/track");
} // namespace

// The API root lives only inside the HTTP client; track reads it back through apiRoot() and sends
// nothing while it is empty.
HttpEventClient::HttpEventClient(const QUrl& apiRoot) : m_http(apiRoot) {}

void HttpEventClient::start(const QString& token)
{
    // A second call just replaces the token. An empty token still marks the client started, so
    // isStarted() is true but track returns early.
    m_started = true;
    m_token = token;
}

void HttpEventClient::registerSuperProperties(const QJsonObject& properties)
{
    // QJsonObject::insert replaces an existing key, so a later registration of the same name
    // overrides an earlier one.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        m_superProperties.insert(it.key(), it.value());
}

void HttpEventClient::track(const QString& name, const QJsonObject& properties)
{
    // Unconfigured is a normal state (the token and root ship empty), not a failure.
    if (!m_started || m_token.isEmpty() || m_http.apiRoot().isEmpty())
        return;
    // The order sets precedence: super properties first, then the event's own overwrite same-named
    // ones, then "token" goes in last and replaces any property of that name.
    QJsonObject all = m_superProperties;
    for (auto it = properties.begin(); it != properties.end(); ++it)
        all.insert(it.key(), it.value());
    all.insert(QStringLiteral("token"), m_token);
    const QJsonObject event{{QStringLiteral("event"), name}, {QStringLiteral("properties"), all}};
    // The reply is only logged with the error's description; the caller gets no result back.
    m_http.postJson(kTrackPath, QJsonDocument(QJsonArray{event}), [](const HttpReply& reply) {
        if (reply.error)
            Log::warning(analytics::logs::category,
                         analytics::logs::failedToSend(kServiceName, reply.error->description));
    });
}

} // namespace scrivlet
