// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace scrivlet {

// What a launch asks of Scrivlet: files to open and, perhaps, one command to run (a capture
// started from a desktop shortcut that runs "scrivlet --capture-area"). A second launch hands
// its request to the running instance instead of starting another.
struct InstanceRequest {
    // Absolute paths, in the order given.
    QStringList files;
    // The name of an application action ("crosshairSnapshot"), or empty.
    QString command;

    bool operator==(const InstanceRequest&) const = default;

    QByteArray encode() const;
    // The request in `bytes`, or nullopt when they are not one.
    static std::optional<InstanceRequest> decode(const QByteArray& bytes);
};

} // namespace scrivlet
