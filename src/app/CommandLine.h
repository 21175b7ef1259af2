// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/desktop/InstanceRequest.h"

#include <QStringList>

#include <optional>

namespace scrivlet {

// What the program was asked for on its command line:
//
//   scrivlet [--capture-area | --capture-window | --capture-clipboard | --record-screen] [FILE...]
//   scrivlet --help | --version
//
// The capture options let a desktop's own shortcut settings start a capture; files open as
// documents. Relative paths are taken from `workingFolder`.
class CommandLine {
public:
    struct Parsed {
        InstanceRequest request;
        // Asked for the help or the version: the program answers on standard output and ends.
        bool showHelp = false;
        bool showVersion = false;
    };

    // The request of `arguments` (the program name first), or nullopt with the reason in
    // *error.
    static std::optional<Parsed> parse(const QStringList& arguments, const QString& workingFolder,
                                       QString* error);

    // The answer to --help. Its usage line names the program as the application object was
    // started (without one, Qt names it "<executable_name>").
    static QString helpText();
    // The answer to --version: "scrivlet" and the version, on one line.
    static QString versionText();
};

} // namespace scrivlet
