// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/async/Signal.h"
#include "platform/base/core/Error.h"
#include "platform/formats/image/ImageWriter.h"
#include "platform/formats/image/Picture.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace scrivlet {

class Document;
class GifExportRun;
class WorkerPool;

// A document's export data. A picture document renders itself as PNG or JPEG (ExportRenderer); a
// recording becomes an animated GIF with the marks laid over every frame, made in the background
// and kept until the next change. While a GIF is made, isExporting() is true and the
// notifications "GeneratingGIFStart" and "GeneratingGIFEnd" (object: the document) bracket it;
// overlapping requests share the one GIF being made.
class DocumentExportData {
public:
    // `pool` runs the GIF (the program's shared pool when null).
    DocumentExportData(Document& document, WorkerPool* pool);
    ~DocumentExportData();
    DocumentExportData(const DocumentExportData&) = delete;
    DocumentExportData& operator=(const DocumentExportData&) = delete;

    // The export data of `type`, once, when subscribed (on the main thread): see
    // Document::dataSignalOfType.
    Signal<QByteArray> dataSignalOfType(const QString& type);
    // The export data of a picture document; a recording fails with code 43, every other failure
    // is "Could not save file.".
    std::optional<QByteArray> dataOfType(const QString& type, Error* error);
    std::optional<QByteArray> annotationImageDataForTypeName(const QString& type, bool withImage);
    // JPEG for "public.jpeg", PNG for anything else.
    static ImageFileType imageFileTypeFromUTIString(const QString& type);

    const std::optional<QByteArray>& cachedData() const { return m_cachedData; }
    void setCachedData(std::optional<QByteArray> data) { m_cachedData = std::move(data); }
    bool isExporting() const { return m_isExporting; }
    void setIsExporting(bool on) { m_isExporting = on; }

    // The document changed: the cached GIF goes, and a GIF being made is out of date.
    void documentChanged();
    bool isMakingGif() const { return m_gifRun != nullptr; }
    // Stops the GIF being made; whoever waits for it hears that it failed.
    void abandonGif();

private:
    // The export bitmap (see ExportRenderer) under the current settings.
    std::optional<Picture> render(bool withImage);
    void subscribeToGif(const Subscriber<QByteArray>& subscriber);
    void gifEnded(const QByteArray* gif, uint64_t generation);
    WorkerPool& pool() const;

    Document& m_document;
    WorkerPool* m_pool;
    std::optional<QByteArray> m_cachedData;
    bool m_isExporting = false;
    // The GIF being made, shared by every subscription while it runs.
    std::shared_ptr<GifExportRun> m_gifRun;
    // Counts the document's changes: a GIF is cached only when none came while it was made.
    uint64_t m_generation = 0;
};

} // namespace scrivlet
