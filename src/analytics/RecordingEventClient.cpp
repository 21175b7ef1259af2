// SPDX-License-Identifier: GPL-3.0-or-later
#include "analytics/RecordingEventClient.h"

namespace scrivlet {

// Marks the client started and keeps the token; a later call replaces the token, and the events
// dropped so far stay counted.
void RecordingEventClient::start(const QString& token)
{
    m_started = true;
    m_token = token;
}

void RecordingEventClient::registerSuperProperties(const QJsonObject& properties)
{
    // Merges into the kept super properties: a key given again takes the new value, and keys not
    // given stay as they were.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        m_superProperties.insert(it.key(), it.value());
}

void RecordingEventClient::track(const QString& name, const QJsonObject& properties)
{
    // Before start() the event is counted for droppedCount() and not kept.
    if (!m_started) {
        ++m_dropped;
        return;
    }
    m_events.push_back({name, properties});
}

QStringList RecordingEventClient::names() const
{
    QStringList out;
    for (const Event& e : m_events)
        out << e.name;
    return out;
}

} // namespace scrivlet
