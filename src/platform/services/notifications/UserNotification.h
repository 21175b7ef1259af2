// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariantMap>

namespace scrivlet {

// A message for the desktop's notification list. `userInfo` travels with it and comes back when
// the user clicks it.
struct UserNotification {
    // userInfo keys: the link a click opens (an upload's), and whether the notification is shown
    // even while Scrivlet is the active application.
    static inline const QString linkKey = QStringLiteral("link");
    static inline const QString forceShowKey = QStringLiteral("forceShow");

    QString title;
    QString informativeText;
    QVariantMap userInfo;
};

} // namespace scrivlet
