// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/files/ImageFileType.h"

#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>

namespace scrivlet {

// Only an existing file passes, links followed, so a folder or a missing path is refused before
// the MIME database is asked.
bool isImageFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // A default type is the fallback given when neither name nor content matched anything.
    if (!type.isValid() || type.isDefault())
        return false;
    if (type.name().startsWith(QLatin1String("image/")))
        return true;
    // A type outside image/ still counts when it inherits any type QImageReader lists.
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QByteArray& name : readable)
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    return false;
}

} // namespace scrivlet
