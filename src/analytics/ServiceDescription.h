// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace scrivlet {

// The selected upload service as the usage event names it: the service's display name and the
// display name of the link type stored for it.
struct ServiceDescription {
    QString service;
    QString linkType;
};

// Answers the description of the service selected now, or nothing when no upload client
// belongs to the stored service type. The upload clients live above this layer and install one.
using ServiceDescriber = std::function<std::optional<ServiceDescription>()>;

} // namespace scrivlet
