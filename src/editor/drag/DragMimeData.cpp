// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/drag/DragMimeData.h"

#include "editor/EditorConstants.h"
#include "platform/base/core/Log.h"

#include <QUrl>

namespace scrivlet {

namespace {
const QString uriListType = QStringLiteral("text/uri-list");
} // namespace

DragMimeData::DragMimeData(const QString& filePath, const QString& mimeType, const QByteArray& data)
{
    // setUrls keeps the URL list; Qt writes it out as CRLF-terminated file URIs on request.
    setUrls({QUrl::fromLocalFile(filePath)});
    m_formats << uriListType;
    if (!mimeType.isEmpty()) {
        setData(mimeType, data);
        m_formats << mimeType;
    }
}

QStringList DragMimeData::formats() const
{
    return m_formats;
}

bool DragMimeData::hasFormat(const QString& mimeType) const
{
    return m_formats.contains(mimeType);
}

QVariant DragMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (!m_formats.contains(mimeType)) {
        Log::info(editorLogs::category,
                  QStringLiteral("Dragging: missing data for pasteboard property list type %1")
                      .arg(mimeType));
        // An empty value, not an invalid one: for an invalid "text/plain" answer Qt would hand
        // out the URLs as text in its place.
        return type.isValid() ? QVariant(type) : QVariant(QByteArray());
    }
    return QMimeData::retrieveData(mimeType, type);
}

} // namespace scrivlet
