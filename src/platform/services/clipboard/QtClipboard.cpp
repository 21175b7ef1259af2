// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/clipboard/QtClipboard.h"

#include "platform/formats/image/PngWriter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace scrivlet {

namespace {

const QString kPng = QStringLiteral("image/png");
const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kUriList = QStringLiteral("text/uri-list");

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

// The copied files as local paths, when the item is a list of copied files; nullopt when it is
// none, or when an entry is not a local file (a browser's web address of a copied picture). A
// list that names no file is still a list: it wins over a picture, as copied files do.
std::optional<QStringList> localFiles(const QMimeData& item)
{
    QList<QUrl> urls;
    if (item.hasFormat(kGnomeFiles)) {
        // "copy" or "cut" on the first line, then one URL a line.
        const QList<QByteArray> lines = item.data(kGnomeFiles).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty())
                urls.append(QUrl::fromEncoded(lines[i].trimmed()));
    } else if (item.hasUrls()) {
        urls = item.urls();
    } else {
        return std::nullopt;
    }
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return std::nullopt;
        paths.append(url.toLocalFile());
    }
    return paths;
}

QByteArray encodePng(const QImage& image)
{
    if (image.isNull())
        return {};
    return PngWriter::encode(image, 0, 0).value_or(QByteArray());
}

// Whether `formats` (an item's, asked once: each question about an item of another program is a
// round trip to the display server) hold a picture of any type.
bool offersPicture(const QStringList& formats)
{
    return std::any_of(formats.begin(), formats.end(), [](const QString& format) {
        return format.startsWith(QLatin1String("image/")) ||
               format == QLatin1String("application/x-qt-image");
    });
}

// Any picture the item offers, as PNG; nullopt when it offers none.
std::optional<QByteArray> pictureAsPng(const QMimeData& item)
{
    if (item.hasFormat(kPng))
        return item.data(kPng);
    if (item.hasImage())
        return encodePng(qvariant_cast<QImage>(item.imageData()));
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    for (const QString& format : item.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        if (!readable.contains(format.toLatin1()))
            return QByteArray();
        return encodePng(QImage::fromData(item.data(format)));
    }
    return std::nullopt;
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

void QtClipboard::writeText(const QString& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto* item = new QMimeData;
    item->setText(text);
    clipboard->setMimeData(item);
}

ClipboardOffer QtClipboard::peekOffer()
{
    ClipboardOffer offer;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* item = clipboard ? clipboard->mimeData() : nullptr;
    if (!item)
        return offer;
    const QStringList formats = item->formats();
    const bool listsFiles = formats.contains(kGnomeFiles) || formats.contains(kUriList);
    if (auto files = listsFiles ? localFiles(*item) : std::nullopt) {
        offer.kind = ClipboardOffer::Kind::Files;
        offer.filePaths = std::move(*files);
    } else if (offersPicture(formats)) {
        offer.kind = ClipboardOffer::Kind::Picture;
    }
    return offer;
}

ClipboardOffer QtClipboard::readOffer()
{
    // What is offered is told apart as peekOffer() does; only a picture is then fetched.
    ClipboardOffer offer = peekOffer();
    if (offer.kind != ClipboardOffer::Kind::Picture)
        return offer;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* item = clipboard ? clipboard->mimeData() : nullptr;
    if (auto png = item ? pictureAsPng(*item) : std::nullopt)
        offer.pngData = std::move(*png);
    return offer;
}

} // namespace scrivlet
