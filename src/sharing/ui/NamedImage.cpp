// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/NamedImage.h"

#include <QFile>

namespace scrivlet {

QIcon NamedImage::icon(const QString& name)
{
    // FIXME: the share images are not drawn yet; until they are in the resources, the items
    // show their titles alone.
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    if (!QFile::exists(path))
        return QIcon();
    QIcon icon(path);
    icon.setIsMask(true);
    return icon;
}

} // namespace scrivlet
