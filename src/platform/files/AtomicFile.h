// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace scrivlet {

// Writes `bytes` to `path` so that the file appears only complete: written beside it, then
// renamed over it. A reader never sees half a file, and a failed write leaves nothing new.
// False with the reason in *error.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace scrivlet
