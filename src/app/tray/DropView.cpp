// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tray/DropView.h"

#include "app/AppConstants.h"
#include "model/document/Document.h"
#include "platform/base/core/Log.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

namespace scrivlet {

namespace {

// What a drag offers, in the order the target looks for it: file names, then picture data.
enum class DropKind { None, FileNames, Image };

const QString kUriList = QStringLiteral("text/uri-list");
const QString kPng = QStringLiteral("image/png");

DropKind firstAvailableKind(const QMimeData* data)
{
    // File names win over picture data. A URI list holding any non-local URL falls through to the
    // picture check.
    if (!data)
        return DropKind::None;
    // File names: a list of local files (a list of web addresses is no file names).
    if (data->hasFormat(kUriList)) {
        const auto urls = data->urls();
        if (std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
            return DropKind::FileNames;
    }
    // Either a decodable image or raw PNG bytes count as a picture.
    if (data->hasImage() || data->hasFormat(kPng))
        return DropKind::Image;
    return DropKind::None;
}

QStringList localPaths(const QMimeData* data)
{
    QStringList paths;
    for (const QUrl& url : data->urls())
        paths << url.toLocalFile();
    return paths;
}

// The picture as a PNG file's bytes: PNG data as it came, any other picture encoded.
QByteArray pngBytes(const QMimeData* data)
{
    // PNG bytes already offered are passed on unchanged; any other picture is decoded and encoded
    // as PNG.
    const QByteArray png = data->data(kPng);
    if (!png.isEmpty())
        return png;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // An empty result, from a null image or a failed encoding, tells the caller there is no
    // picture.
    return image.save(&buffer, "PNG") ? out : QByteArray();
}

} // namespace

DropView::DropView(OpenFiles openFiles, QWidget* parent)
    : QWidget(parent), m_openFiles(std::move(openFiles))
{
    setAcceptDrops(true);
}

Qt::DropAction DropView::dragOperation(const QMimeData* data, bool fromThisApplication)
{
    // Drags from this program are refused before the data is looked at. Picture data is copied as
    // it is, while file drops need every file to be a picture.
    if (fromThisApplication)
        return Qt::IgnoreAction;
    switch (firstAvailableKind(data)) {
    case DropKind::None:
        return Qt::IgnoreAction;
    case DropKind::Image:
        return Qt::CopyAction;
    case DropKind::FileNames: {
        // Every file must be a picture; a file whose type cannot be told refuses the drag.
        const QMimeDatabase types;
        const QStringList paths = localPaths(data);
        const bool allImages = std::all_of(paths.begin(), paths.end(), [&](const QString& p) {
            // QMimeDatabase matches by name and content. A single file whose type is not under
            // image/ refuses the whole list.
            return types.mimeTypeForFile(p).name().startsWith(QLatin1String("image/"));
        });
        return allImages ? Qt::CopyAction : Qt::IgnoreAction;
    }
    }
    return Qt::IgnoreAction;
}

bool DropView::performDragOperation(const QMimeData* data)
{
    // File names go to the opener as they are. Picture data is first written to a new screenshot
    // file, and that path is opened.
    switch (firstAvailableKind(data)) {
    case DropKind::FileNames:
        m_openFiles(localPaths(data), InputType::Dropped);
        return true;
    case DropKind::Image: {
        const QByteArray png = pngBytes(data);
        if (png.isEmpty()) {
            Log::error(app::log::category, app::log::dropWithoutData);
            return false;
        }
        Error error;
        // The screenshot path may be absent; the check on path below stops before the file is
        // opened.
        const auto path = Document::fileURLForNewScreenshot(&error);
        QSaveFile file(path.value_or(QString()));
        // QSaveFile writes to a temporary file that only commit puts in place, so a short write or
        // a failed commit leaves no partial file at the path.
        if (!path || !file.open(QIODevice::WriteOnly) || file.write(png) != png.size() ||
            !file.commit()) {
            Log::error(app::log::category, app::log::dropFailed);
            return false;
        }
        m_openFiles({*path}, InputType::Dropped);
        return true;
    }
    case DropKind::None:
        break;
    }
    // Reached only when the data holds neither file names nor a picture.
    Log::error(app::log::category, app::log::dropFailed);
    return false;
}

void DropView::dragEnterEvent(QDragEnterEvent* event)
{
    // source() is non-null only for drags started in this application, which is what
    // fromThisApplication means.
    const Qt::DropAction action = dragOperation(event->mimeData(), event->source() != nullptr);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The decided action replaces the proposed one, so the drop is offered as a copy.
    event->setDropAction(action);
    event->accept();
}

void DropView::dragMoveEvent(QDragMoveEvent* event)
{
    // The decision is made again on every move.
    if (dragOperation(event->mimeData(), event->source() != nullptr) == Qt::IgnoreAction)
        event->ignore();
    else
        event->acceptProposedAction();
}

void DropView::dropEvent(QDropEvent* event)
{
    // Drops from this program are refused again here. A drop is accepted as a copy only when
    // something was handed to the opener.
    if (event->source() == nullptr && performDragOperation(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace scrivlet
