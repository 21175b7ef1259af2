// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/InstanceRequest.h"

#include <functional>

namespace scrivlet {

// Keeps Scrivlet to one process per user: the first launch listens, later launches hand their
// request to it and end.
class InstanceChannel {
public:
    using Receiver = std::function<void(const InstanceRequest&)>;

    virtual ~InstanceChannel() = default;

    // Becomes the running instance and answers true: requests of later launches then reach
    // `receiver` on the main thread. Answers false when another instance is running.
    virtual bool listen(Receiver receiver) = 0;
    // Hands `request` to the running instance; false when none could be reached.
    virtual bool handOver(const InstanceRequest& request) = 0;
};

} // namespace scrivlet
