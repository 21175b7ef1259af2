// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>

class QObject;

namespace scrivlet {

// Whether the machine has no network at all right now. A request that fails without an answer
// is told apart by it: offline is "no Internet connection", anything else is the service's or
// the route's problem. On Linux an offline machine usually shows up as a failed name look-up,
// so the error alone cannot say which it is.
//
// Asks the system's network information (NetworkManager) when it is there; without it the
// machine counts as online, so a failure is never blamed on the connection without proof.
class NetworkReachability {
public:
    static bool isOffline();
    // Calls `changed` with the new answer each time it changes, for as long as `context` lives.
    // Starts following the system's network information (which isOffline() asks only on demand).
    static void observe(QObject* context, std::function<void(bool offline)> changed);
    // Tests state the answer; nullopt goes back to asking the system.
    static void overrideForTesting(std::optional<bool> offline);
};

} // namespace scrivlet
