// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// Writes a crash log when the program dies of a fatal signal or an uncaught exception: the
// signal or the exception's text and a backtrace, in a file of its own under
// $XDG_STATE_HOME/scrivlet/crashes ("crash-<time>-<pid>.log"). Nothing is sent anywhere; lines
// meant for a crash service's log ("remote log") are kept in remote.log in the same folder.
class CrashReporter {
public:
    // Installs the handlers, writing into `folder` (made 0700 when missing). A second start
    // moves them to the new folder.
    static void start(const QString& folder = defaultFolder());
    static bool isStarted();
    static QString defaultFolder();

    // The size past which the remote log starts again (the previous one is kept as
    // remote.log.old), so it never takes more than twice this.
    static constexpr qint64 kMaxRemoteLogBytes = qint64(256) * 1024;

    // Appends `line` with the time to the remote log. Safe from any thread.
    static void remoteLog(const QString& line);
};

} // namespace scrivlet
