// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/EventClient.h"

#include <QStringList>

#include <vector>

namespace scrivlet {

// An event client that keeps what it is handed instead of sending it, for the tests of every
// layer that reports usage (install it with MixpanelEventt::setClient). It keeps the contract of
// a real client: events before start() are dropped, and counted.
class RecordingEventClient final : public EventClient {
public:
    struct Event {
        QString name;
        // As the caller gave them; super properties are kept apart.
        QJsonObject properties;
    };

    void start(const QString& token) override;
    bool isStarted() const override { return m_started; }
    void registerSuperProperties(const QJsonObject& properties) override;
    void track(const QString& name, const QJsonObject& properties) override;

    const QString& token() const { return m_token; }
    const QJsonObject& superProperties() const { return m_superProperties; }
    const std::vector<Event>& events() const { return m_events; }
    // Events tracked before start().
    int droppedCount() const { return m_dropped; }
    // The names of the kept events, in order.
    QStringList names() const;

private:
    bool m_started = false;
    QString m_token;
    QJsonObject m_superProperties;
    std::vector<Event> m_events;
    int m_dropped = 0;
};

} // namespace scrivlet
