// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/desktop/InstanceRequest.h"

#include <QStringList>

#include <optional>

namespace scrivlet {

// What the program was asked for on its command line:
//
//   scrivlet [--capture-area | --capture-window | --capture-clipboard | --record-screen] [FILE...]
//
// The capture options let a desktop's own shortcut settings start a capture; files open as
// documents. Relative paths are taken from `workingFolder`.
class CommandLine {
public:
    struct Parsed {
        InstanceRequest request;
        bool showHelp = false;
        QString helpText;
    };

    // The request of `arguments` (the program name first), or nullopt with the reason in
    // *error.
    static std::optional<Parsed> parse(const QStringList& arguments, const QString& workingFolder,
                                       QString* error);
};

} // namespace scrivlet
