// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace scrivlet {

// Hands a new e-mail to the user's mail program through the desktop's xdg-email. Everything goes
// in as separate arguments of one process, never through a shell, so a file name or a link with
// quotes, "$(...)" or spaces stays what it is.
//
// xdg-email ends once it has handed the message over (or failed to), so its exit status tells
// whether a mail program took it; nothing tells whether the user then sent it.
class EmailComposer {
public:
    // true: a mail program took the message.
    using Completion = std::function<void(bool started)>;

    // Whether xdg-email can be found at all.
    static bool isAvailable();
    // The arguments for a message with `attachment` (a file path) and/or `body`; either may be
    // empty.
    static QStringList arguments(const QString& attachment, const QString& body);
    // Starts xdg-email with arguments(attachment, body); `completion` runs on the main thread
    // when it has ended, unless `context` went first (the hand-off itself goes on).
    static void compose(const QString& attachment, const QString& body, QObject* context,
                        Completion completion);
};

} // namespace scrivlet
