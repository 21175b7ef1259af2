// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/net/NetworkReachability.h"

#include <QNetworkInformation>

namespace scrivlet {

namespace {

std::optional<bool>& overridden()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool NetworkReachability::isOffline()
{
    if (overridden())
        return *overridden();
    // Loaded once; asked only after a request has failed, so the start-up never waits on it.
    static const bool loaded =
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    if (!loaded || !QNetworkInformation::instance())
        return false;
    return QNetworkInformation::instance()->reachability() ==
           QNetworkInformation::Reachability::Disconnected;
}

void NetworkReachability::overrideForTesting(std::optional<bool> offline)
{
    overridden() = offline;
}

} // namespace scrivlet
