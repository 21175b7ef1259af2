// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/DocumentExportData.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/Video.h"
#include "model/document/Document.h"
#include "model/export/Export.h"
#include "model/export/ExportError.h"
#include "model/export/ExportRenderer.h"
#include "model/export/GifExportRun.h"
#include "model/export/VideoExporter.h"
#include "platform/base/concurrency/WorkerPool.h"
#include "platform/base/core/Log.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QPointer>

namespace scrivlet {

DocumentExportData::DocumentExportData(Document& document, WorkerPool* pool)
    : m_document(document), m_pool(pool)
{
}

DocumentExportData::~DocumentExportData() = default;

// Only a picture document can answer here, by rendering the picture with its marks; a recording
// fails with code 43 at once, because its data is a GIF made in the background and reached only
// through dataSignalOfType.
std::optional<QByteArray> DocumentExportData::dataOfType(const QString& type, Error* error)
{
    switch (m_document.documentType()) {
    case DocumentType::Image:
        if (auto data = annotationImageDataForTypeName(type, true))
            return data;
        break;
    case DocumentType::Video:
        if (error)
            *error = Document::scrivletError(
                Document::kVideoDataOfTypeCode,
                QStringLiteral("[Document dataOfType:error:] called on video document type. Must "
                               "use dataSignalOfType:"));
        return std::nullopt;
    }
    // Reached only when the picture document could not be rendered or encoded; the caller hears
    // the generic save failure.
    if (error)
        *error = ExportError::saveFailed();
    return std::nullopt;
}

ImageFileType DocumentExportData::imageFileTypeFromUTIString(const QString& type)
{
    // Only an exact match with the JPEG type gives JPEG, so an empty or unknown type gives PNG.
    return type == Export::jpegType ? ImageFileType::Jpeg : ImageFileType::Png;
}

std::optional<Picture> DocumentExportData::render(bool withImage)
{
    Image* image = m_document.image();
    if (!image)
        return std::nullopt;
    // The auto-scaling setting is read on every render, so a change to it takes effect on the next
    // export.
    return ExportRenderer::render(*image, m_document.graphics(), withImage,
                                  UserDefaults::standard().boolValue(keys::disableAutoScaling));
}

std::optional<QByteArray> DocumentExportData::annotationImageDataForTypeName(const QString& type,
                                                                             bool withImage)
{
    const std::optional<Picture> picture = render(withImage);
    if (!picture)
        return std::nullopt;
    Error why;
    auto data = ImageWriter::encode(picture->pixels(), picture->pointSize(),
                                    imageFileTypeFromUTIString(type), &why);
    // An encoding failure is only logged here; callers see nullopt and give their own error.
    if (!data)
        Log::warning(logs::category,
                     QStringLiteral("Could not encode the export: %1").arg(why.failureReason));
    return data;
}

Signal<QByteArray> DocumentExportData::dataSignalOfType(const QString& type)
{
    // The signal is lazy and may be subscribed after the document is gone, so each subscription
    // first checks that the document's context object still exists.
    const QPointer<QObject> alive(m_document.context());
    if (m_document.documentType() == DocumentType::Video) {
        return Signal<QByteArray>([this, alive](const Subscriber<QByteArray>& out) {
            if (!alive) {
                out.sendError(ExportError::saveFailed());
                return;
            }
            subscribeToGif(out);
        });
    }
    Document* document = &m_document;
    return Signal<QByteArray>([document, alive, type](const Subscriber<QByteArray>& out) {
        // Starts as the save failure, so a document that is already gone fails with it too.
        Error error = ExportError::saveFailed();
        const auto data = alive ? document->dataOfType(type, &error) : std::nullopt;
        if (!data) {
            out.sendError(error);
            return;
        }
        out.sendNext(*data);
        out.sendCompleted();
    });
}

WorkerPool& DocumentExportData::pool() const
{
    return m_pool ? *m_pool : WorkerPool::shared();
}

// The checks run in this order: the cached GIF is answered at once, then a GIF already being made
// is joined, and only then is a new one started. This is how overlapping requests share one GIF.
void DocumentExportData::subscribeToGif(const Subscriber<QByteArray>& out)
{
    if (m_cachedData) {
        out.sendNext(*m_cachedData);
        out.sendCompleted();
        return;
    }
    if (m_gifRun) {
        m_gifRun->join(out);
        return;
    }
    const Video* video = m_document.video();
    if (!video) {
        out.sendError(ExportError::saveFailed());
        return;
    }
    // The flag is set and the start notification posted before anything can fail, so every failure
    // below must go through gifEnded to clear the flag and post the matching end notification.
    m_isExporting = true;
    NotificationCenter::defaultCenter().post(Document::generatingGIFStartNotification, &m_document);
    // Taken before the run starts. If documentChanged bumps m_generation from 3 to 4 while the GIF
    // is made, the finished GIF still carries 3, so it is delivered but not cached.
    const uint64_t generation = m_generation;
    // The overlay is the marks alone on a clear background (withImage false), drawn here before
    // the run is handed to the pool.
    const std::optional<Picture> overlay = render(false);
    if (!overlay) {
        gifEnded(nullptr, generation);
        out.sendError(Document::scrivletError(
            Document::kOverlayFailedCode,
            QStringLiteral("Failed to create annotation overlay for video export")));
        return;
    }
    // If the document is gone when the run ends, gifEnded is skipped, so nothing here is touched.
    const QPointer<QObject> alive(m_document.context());
    auto run = GifExportRun::start(VideoExporter::GIFDataForVideo(*video, *overlay), pool(),
                                   [this, alive, generation](const QByteArray* gif) {
                                       if (alive)
                                           gifEnded(gif, generation);
                                   });
    // Stored before the first join, so any later subscription finds it and joins instead of
    // starting another run.
    m_gifRun = run;
    run->join(out);
}

void DocumentExportData::gifEnded(const QByteArray* gif, uint64_t generation)
{
    // Cleared first, so the next request uses the cache or starts a new run rather than joining a
    // finished one.
    m_gifRun.reset();
    if (gif) {
        // A change while the GIF was made (the marks, the crop) leaves it out of date: it goes to
        // those who asked for it but is not kept for the next export.
        if (generation == m_generation)
            m_cachedData = *gif;
        NotificationCenter::defaultCenter().post(Document::generatingGIFEndNotification,
                                                 &m_document);
        m_isExporting = false;
        return;
    }
    m_isExporting = false;
    NotificationCenter::defaultCenter().post(Document::generatingGIFEndNotification, &m_document);
}

void DocumentExportData::documentChanged()
{
    // Bumping the generation marks any GIF now being made as out of date, so gifEnded will not
    // cache it.
    m_cachedData.reset();
    ++m_generation;
}

void DocumentExportData::abandonGif()
{
    // Moved out first, so m_gifRun is already empty while the waiters hear the failure.
    if (auto run = std::move(m_gifRun))
        run->abandon(ExportError::saveFailed());
}

} // namespace scrivlet
