// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/NetworkReachability.h"

#include <QNetworkInformation>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace scrivlet {

namespace {

// The test override lives in a function-local static, created on first use; while it holds a
// value, isOffline() answers with it and the system's reachability changes are not passed on.
std::optional<bool>& overridden()
{
    static std::optional<bool> value;
    return value;
}

// One observer: the callback is called only while the QObject it was registered with still exists,
// because the QPointer turns null once that object is destroyed.
struct Watcher {
    QPointer<QObject> context;
    std::function<void(bool)> changed;
};

std::vector<Watcher>& watchers()
{
    static std::vector<Watcher> list;
    return list;
}

void announce(bool offline)
{
    // Watchers whose context is gone are removed from the shared list before anyone is told.
    std::erase_if(watchers(), [](const Watcher& w) { return !w.context; });
    // A copy: a watcher may add or drop others while it is told.
    const std::vector<Watcher> now = watchers();
    for (const Watcher& w : now) {
        // Checked again for each watcher, since an earlier callback may have destroyed a later
        // watcher's context.
        if (w.context)
            w.changed(offline);
    }
}

} // namespace

void NetworkReachability::observe(QObject* context, std::function<void(bool offline)> changed)
{
    watchers().push_back({context, std::move(changed)});
    // The lambda runs only on the first observe(); later calls just add to the list. Without a
    // backend or instance, registering still succeeds but no change is ever announced from the
    // system.
    static const bool following = [] {
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        QNetworkInformation* information = QNetworkInformation::instance();
        if (!information)
            return false;
        // While a test override holds, system changes are ignored, so watchers hear only the
        // overridden answer.
        QObject::connect(information, &QNetworkInformation::reachabilityChanged, information, [] {
            if (!overridden())
                announce(isOffline());
        });
        return true;
    }();
    Q_UNUSED(following);
}

bool NetworkReachability::isOffline()
{
    if (overridden())
        return *overridden();
    // Loaded once; asked only after a request has failed, so the start-up never waits on it.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    // No backend or no instance counts as online, so the answer is false.
    if (!loaded || !QNetworkInformation::instance())
        return false;
    return QNetworkInformation::instance()->reachability() ==
           QNetworkInformation::Reachability::Disconnected;
}

void NetworkReachability::overrideForTesting(std::optional<bool> offline)
{
    // Before and after are compared so watchers hear only a real change. For example, overriding
    // to true while the system is online announces true. Going back to nullopt announces the
    // system's answer only if it differs from the override.
    const bool before = isOffline();
    overridden() = offline;
    if (isOffline() != before)
        announce(isOffline());
}

} // namespace scrivlet
