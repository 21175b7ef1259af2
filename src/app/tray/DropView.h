// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentTypes.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QMimeData;

namespace scrivlet {

// A drop target for pictures: image files and image data dropped on it open as new documents
// (input type "dropped"). Drags that start in this program are refused, so a document's own
// picture dragged out of its window does not open a copy of itself.
//
// The decisions are static functions on the dragged data, so they can be tested and reused by
// any surface that receives drops.
class DropView final : public QWidget {
public:
    using OpenFiles = std::function<void(const QStringList& paths, InputType type)>;

    explicit DropView(OpenFiles openFiles, QWidget* parent = nullptr);

    // What a drag of `data` would do here: copy, or nothing (refused).
    static Qt::DropAction dragOperation(const QMimeData* data, bool fromThisApplication);
    // Opens what `data` holds; answers whether anything was handed on.
    bool performDragOperation(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    OpenFiles m_openFiles;
};

} // namespace scrivlet
