// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/files/AtomicFile.h"

#include <QSaveFile>

namespace scrivlet {

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    // Each step runs only if the one before succeeded, and an empty permission set leaves the
    // file's permissions as created. Without commit(), QSaveFile discards its temporary file.
    if (file.open(QIODevice::WriteOnly) &&
        (permissions == QFileDevice::Permissions() || file.setPermissions(permissions)) &&
        file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace scrivlet
