// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMimeData>

namespace scrivlet {

// What one drag-out carries, and nothing else: first the exported file's URL ("text/uri-list"),
// then the exported bytes, unchanged, under the export's MIME type. File managers take the file,
// browsers, chat and mail programs the file or the picture.
//
// A receiver that asks for any other type gets nothing, and the request is logged: X11 targets
// ask for types the program never offered (a UTF8_STRING request arrives as "text/plain").
class DragMimeData final : public QMimeData {
    Q_OBJECT
public:
    DragMimeData(const QString& filePath, const QString& mimeType, const QByteArray& data);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    QStringList m_formats;
};

} // namespace scrivlet
