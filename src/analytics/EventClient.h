// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QJsonObject>
#include <QString>

namespace scrivlet {

// The road to the Mixpanel service: a client that is started once with the project token, adds
// its super properties to every event and sends events on its own. How it sends them is its own
// business; the program never hears of a failure.
//
// "Started" is a state of its own because one event (the rating prompt's) goes to the client
// directly, without the opt-out flag: it is lost exactly when the client was never started.
class EventClient {
public:
    virtual ~EventClient() = default;

    // Begins accepting events, sent with `token`. An empty token accepts them and sends nothing.
    virtual void start(const QString& token) = 0;
    // Whether start() has run.
    virtual bool isStarted() const = 0;
    // Merges `properties` into those added to every later event; an event's own property of
    // the same name wins.
    virtual void registerSuperProperties(const QJsonObject& properties) = 0;
    // Sends one event; dropped while the client is not started.
    virtual void track(const QString& name, const QJsonObject& properties) = 0;
};

} // namespace scrivlet
