// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantMap>

namespace scrivlet {

// A message for the desktop's notification list. `userInfo` travels with it and comes back when
// the user clicks it ("link", "forceShow" for an upload).
struct UserNotification {
    QString title;
    QString informativeText;
    QVariantMap userInfo;
};

} // namespace scrivlet
