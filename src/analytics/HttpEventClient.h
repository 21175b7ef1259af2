// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/EventClient.h"
#include "platform/services/net/HttpClient.h"

namespace scrivlet {

// The Mixpanel client on our own HTTP layer: each event is one POST of
// [{"event": name, "properties": {super properties, the event's own, "token"}}] to
// "<API root>/track", sent at once. Nothing is queued, stored or retried; a failure is only
// logged ("Failed to send Mixpanel event. <error>"), never with the token.
class HttpEventClient final : public EventClient {
public:
    explicit HttpEventClient(const QUrl& apiRoot);

    void start(const QString& token) override;
    bool isStarted() const override { return m_started; }
    void registerSuperProperties(const QJsonObject& properties) override;
    void track(const QString& name, const QJsonObject& properties) override;

private:
    HttpClient m_http;
    bool m_started = false;
    QString m_token;
    QJsonObject m_superProperties;
};

} // namespace scrivlet
