// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace scrivlet {

// Reads a whole file that came from outside: a picture a person opens, a draft left behind, the
// settings file. Only a regular file is read. Opening a FIFO waits until someone writes to it,
// and a device such as /dev/zero never ends while its size reads 0, so either would stall or
// swamp the program. The type is told from the opened descriptor, so a path swapped for a
// FIFO after a first look is still caught, and the open itself never waits.
//
// The bound holds on the bytes actually read, not on the size the file reports beforehand: a
// /proc file reports 0, and a file may grow while it is read. The reasons read as the end of a
// sentence ("Could not read X: it is not a regular file").
class BoundedFileReader {
public:
    static inline const QString errorDomain = QStringLiteral("BoundedFileReader");
    enum Code : int {
        Missing = 1,        // nothing at the path (or a link to nothing, or a file on the way)
        CannotOpen = 2,     // unreadable, or a folder on the way is closed
        NotRegularFile = 3, // a FIFO, device, socket, folder, or a link where none is taken
        TooLarge = 4,       // more than the bound
        CannotRead = 5      // the read itself failed
    };

    enum class Links {
        Follow, // a path a person gave may be a link to a regular file
        Refuse  // files we write ourselves are never links, so a link is planted
    };

    // The whole file at `path`, at most `maxBytes` long, or nullopt with the reason in *error.
    static std::optional<QByteArray> read(const QString& path, qint64 maxBytes, Links links,
                                          Error* error = nullptr);
};

} // namespace scrivlet
