// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Observable.h"

#include <QString>

#include <functional>
#include <vector>

namespace scrivlet {

// One upload as the status menu lists it.
struct RecentUpload {
    QString filename;
    QString link;
};

// Where the status menu gets the recent uploads from: the list, newest first, and a way to hear
// of its changes. The upload history provides both.
struct RecentUploadsSource {
    std::function<std::vector<RecentUpload>()> list;
    std::function<Observation(std::function<void()> changed)> observe;
};

} // namespace scrivlet
