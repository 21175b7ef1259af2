// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace scrivlet {

// Writes `bytes` to `path` so that the file appears only complete: written beside it, then
// renamed over it. A reader never sees half a file, and a failed write leaves nothing new.
// `permissions`, when given, are the file's from the first byte on (a private file is never
// readable by others, not even while it is written); otherwise new files get the usual ones.
// False with the reason in *error. Safe on any thread, for different paths at the same time.
// On a full disk the reason is "The disk is full.".
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         QFileDevice::Permissions permissions = {});

// Writes all of `bytes` to `file`, which is open for writing. False with the reason in *error,
// "The disk is full." when there is no room left. Open the file unbuffered, or a failure may
// only show when it is flushed.
bool writeAll(QFileDevice& file, const QByteArray& bytes, QString* error = nullptr);

} // namespace scrivlet
