// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace scrivlet {

class Document;

// The shrunken picture of drag-out mode: a press on it starts a drag of the exported file and
// data (DragMimeData) with the picture under the pointer.
//
// The drag offers a copy only. Qt cannot refuse a drop by where it lands from the source's side,
// so the program's own drop targets refuse drags that come from this process instead.
//
// When the drag ends, an accepted drop autosaves the document and sends the "Output" event of a
// drag; a refused one does neither. Either way the Alt key's state is read again (the drag's own
// event loop swallowed its key events) and sent on as "altKeyDown" or "altKeyUp": drag-out mode
// follows the key, so it ends after one drop unless Alt is still held.
class DragView final : public QWidget {
    Q_OBJECT
public:
    explicit DragView(QWidget* parent = nullptr);
    ~DragView() override;

    void setDocument(Document* document) { m_document = document; }
    const QPixmap& image() const { return m_image; }
    // Also repaints the whole view: the picture is drawn scaled to fill it.
    void setImage(const QPixmap& image);
    void setData(const QByteArray& data) { m_data = data; }
    void setFilePath(const QString& filePath) { m_filePath = filePath; }

    // The contents of one drag: the file, then the data under the export's MIME type.
    QMimeData* makeMimeData() const;
    // The end of a drag with the drop's `action` (IgnoreAction when nothing took it).
    void draggingSessionEnded(Qt::DropAction action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Document* m_document = nullptr;
    QPixmap m_image;
    QByteArray m_data;
    QString m_filePath;
};

} // namespace scrivlet
