// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/AtomicFile.h"

#include <QSaveFile>

namespace scrivlet {

namespace {

// Qt words a full disk as "Unknown error" whenever part of a write went through before the room
// ran out; only the next write hears the full disk, as a resource error (Qt's word for ENOSPC on
// a write).
QString reasonOf(const QFileDevice& file)
{
    if (file.error() == QFileDevice::ResourceError)
        return QStringLiteral("The disk is full.");
    return file.errorString();
}

} // namespace

bool writeAll(QFileDevice& file, const QByteArray& bytes, QString* error)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            if (error)
                *error = reasonOf(file);
            return false;
        }
        done += written;
    }
    return true;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error,
                         QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    QString reason;
    // Unbuffered: commit() flushes what is buffered without reporting a failure, and would put
    // an empty file in place of the old one on a full disk.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
        (permissions == QFileDevice::Permissions() || file.setPermissions(permissions)) &&
        writeAll(file, bytes, &reason) && file.commit())
        return true;
    if (error)
        *error = reason.isEmpty() ? reasonOf(file) : reason;
    return false;
}

} // namespace scrivlet
