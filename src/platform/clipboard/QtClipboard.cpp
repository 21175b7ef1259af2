// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboard/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace scrivlet {

namespace {

QMimeData* makeImageMimeData(const QByteArray& data, const QString& mimeType,
                             const QString& filePath)
{
    auto* item = new QMimeData;
    if (!mimeType.isEmpty())
        item->setData(mimeType, data);
    if (!filePath.isEmpty())
        item->setUrls({QUrl::fromLocalFile(filePath)});
    return item;
}

} // namespace

void QtClipboard::writeImage(const QByteArray& data, const QString& mimeType,
                             const QString& filePath)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // setMimeData replaces everything that was there; the clipboard owns the item from here on.
    clipboard->setMimeData(makeImageMimeData(data, mimeType, filePath));
}

} // namespace scrivlet
