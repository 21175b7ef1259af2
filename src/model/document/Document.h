// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentTypes.h"
#include "model/DocumentUsage.h"
#include "model/document/DocumentExportData.h"
#include "model/document/DocumentFile.h"
#include "model/document/DocumentLimits.h"
#include "model/document/DocumentUndoRecorder.h"
#include "model/export/ExportError.h"
#include "model/export/ExportSource.h"
#include "platform/base/async/Signal.h"
#include "platform/base/core/Error.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/base/core/Observable.h"
#include "platform/formats/image/ImageWriter.h"
#include "platform/formats/image/Picture.h"
#include "platform/framework/document/DocumentBase.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scrivlet {

class DocumentCanvas;
class Export;
class Graphic;
class Image;
class Video;
class WorkerPool;

// One capture being marked up: a picture or a screen recording, its marks, its export settings
// and the way it arrived.
//
// The marks live in the observable to-many key "graphics"; the editor inserts and removes them
// only through insertGraphics/removeGraphicsAtIndexes and changes them only through their own
// setters. The document's undo recorder (DocumentUndoRecorder) watches all of it and turns what
// it sees into undo actions, so the editor never registers undo itself; it only opens, closes and
// names the groups. Every undo checkpoint also drops the cached GIF of a video document.
//
// The jobs around the content have their own files: the saved form (DocumentFile), export data
// with the GIF cache (DocumentExportData) and the names of new capture files (CaptureFileName).
class Document : public DocumentBase, public ExportSource {
public:
    // The document's own type.
    static inline const QString typeName = QStringLiteral("se.kestov.vorn");
    // Saved documents are named with it.
    static inline const QString fileExtension = QStringLiteral("scrivlet");
    static inline const QString errorDomain = QStringLiteral("ScrivletError");
    static constexpr qint64 kVersion = 2;
    // Limits on a saved document read from anywhere.
    static constexpr qint64 kMaxFileBytes = DocumentLimits::kMaxFileBytes;
    static constexpr qsizetype kMaxGraphics = DocumentLimits::kMaxMarks;

    using GraphicList = std::vector<std::shared_ptr<Graphic>>;
    using GraphicProperties = DocumentUndoRecorder::GraphicProperties;
    using GraphicPropertiesMap = DocumentUndoRecorder::GraphicPropertiesMap;

    // `pool` runs the pictures' pixelation jobs (the program's shared pool when null).
    explicit Document(WorkerPool* pool = nullptr);
    ~Document() override;

    // An error of the application's own domain, "ScrivletError".
    static Error scrivletError(int code, const QString& description = QString());

    // Export failures (see ExportError).
    static inline const QString cocoaErrorDomain = ExportError::cocoaErrorDomain;
    static constexpr int kSaveFailedCode = ExportError::kSaveFailedCode;
    static Error saveFailedError() { return ExportError::saveFailed(); }
    // dataOfType asked for export data of a recording, which only dataSignalOfType makes.
    static constexpr int kVideoDataOfTypeCode = 43;
    // The marks of a recording could not be drawn for its GIF.
    static constexpr int kOverlayFailedCode = 50;
    static inline const QString generatingGIFStartNotification =
        QStringLiteral("GeneratingGIFStart");
    static inline const QString generatingGIFEndNotification = QStringLiteral("GeneratingGIFEnd");

    // ---- Content
    DocumentType documentType() const override { return m_documentType; }
    Image* image() const { return m_image.get(); }
    // Takes the picture and starts recording its changes for undo.
    void setImage(std::unique_ptr<Image> image);
    Video* video() const { return m_video.get(); }
    Export* exportSettings() const { return m_export.get(); }
    void setExport(std::unique_ptr<Export> exportSettings);
    InputType inputType() const { return m_inputType; }
    // Stores how the content arrived: a window snapshot gets the drop shadow, an unclassified
    // snapshot becomes a window snapshot when its picture has a clear bottom-left corner and an
    // area snapshot otherwise.
    void setInputType(InputType type);

    const std::optional<QByteArray>& cachedExportData() const { return m_exportData.cachedData(); }
    void setCachedExportData(std::optional<QByteArray> data)
    {
        m_exportData.setCachedData(std::move(data));
    }
    bool isExporting() const { return m_exportData.isExporting(); }
    void setIsExporting(bool on) { m_exportData.setIsExporting(on); }

    // ---- Making a document
    // A picture document from an image file. A file that cannot be read still gives a document,
    // with an empty picture; the answer says whether the picture was read, and `error` (when
    // given) why it was not (see FileReadError).
    bool readImageFromURL(const QString& path, InputType type, Error* error = nullptr);
    // A recording document from a movie file. A movie that cannot be opened leaves the document
    // without a Video (`error`, when given, says why), one whose first frame cannot be read
    // without an Image (logged "Error creating thumbnail ..."); the answer says whether both were
    // made.
    bool readVideoFromURL(const QString& path, InputType type, Error* error = nullptr);
    // The export settings named after the file (its name without the last extension), then the
    // input type.
    void commonSetupForURL(const QString& path, InputType type);

    // ---- The marks
    const GraphicList& graphics() const { return m_graphics; }
    // Puts `marks` so that they end up at `indexes` (ascending, each inserted at its index in
    // the growing list). The counts must match and every index must be reachable; otherwise
    // nothing happens.
    void insertGraphics(const GraphicList& marks, const IndexSet& indexes);
    // Removes the marks at `indexes`, all of which must exist.
    void removeGraphicsAtIndexes(const IndexSet& indexes);
    // Sets the stored values on their marks (nil sets "none"); the undo action of a group.
    void setGraphicProperties(const GraphicPropertiesMap& properties);

    // The undo capture of the current group (for the editor and tests).
    bool isInsertedInCurrentUndoGroup(const Graphic* graphic) const
    {
        return m_undoRecorder.isInsertedInCurrentUndoGroup(graphic);
    }
    const std::shared_ptr<GraphicPropertiesMap>& undoGroupOldPropertiesPerGraphic() const
    {
        return m_undoRecorder.undoGroupOldPropertiesPerGraphic();
    }

    // Marks the document changed and keeps it as a draft; it is unchanged again when the draft
    // was written. A recording document is never kept as a draft.
    void autosave() override;
    // A picture document's draft follows its changes; a recording's never does (its movie is not
    // part of the saved form): closing one asks instead.
    bool autosavesDrafts() const override { return m_documentType != DocumentType::Video; }
    // The marks and the export settings are archived here; the picture is encoded by the draft's
    // writer, off the main thread.
    std::optional<DraftEncoder> draftEncoder(Error* error) override;

    // ---- Export data
    // The export data of `type`, once, when subscribed (on the main thread). A picture
    // document renders then and there; a recording sends its cached GIF at once or makes one
    // (joining the one being made, if any). Fails with the reason.
    Signal<QByteArray> dataSignalOfType(const QString& type) override
    {
        return m_exportData.dataSignalOfType(type);
    }
    // The picture with its shadow and marks (`withImage`), or the marks alone on a clear
    // background, encoded as the bitmap type of `type`; nullopt when nothing can be rendered.
    std::optional<QByteArray> annotationImageDataForTypeName(const QString& type, bool withImage)
    {
        return m_exportData.annotationImageDataForTypeName(type, withImage);
    }
    // JPEG for "public.jpeg", PNG for anything else.
    static ImageFileType imageFileTypeFromUTIString(const QString& type)
    {
        return DocumentExportData::imageFileTypeFromUTIString(type);
    }
    // What the usage events report about this document: the counts of marks by kind, the input
    // type, the export type, and for a recording its length.
    DocumentUsage usageSummary() const override;

    // ---- DocumentBase
    QString displayName() const override;
    // The saved form for the document's own type; for any other type the export data of a
    // picture document (a recording fails with code 43: its data comes from dataSignalOfType).
    std::optional<QByteArray> dataOfType(const QString& type, Error* error) override;
    // Reads the saved form (DocumentFile). Everything is checked first and nothing is applied
    // unless all of it reads: a file that is not a saved document, or holds a damaged or absurd
    // value, fails with "The document could not be opened." and the reason.
    bool readFromData(const QByteArray& data, const QString& type, Error* error) override;
    // An image document without a picture or a recording without its movie closes on the next
    // turn instead of opening a window; otherwise the editor window is made.
    void makeWindowControllers() override;
    // An edited document asks "Discard image?" first. Asked again while its alert is up (Quit
    // while the window's own close asks), the new asker waits for the same answer: one alert.
    void canClose(std::function<void(bool shouldClose)> answer) override;

    // Makes the editor window for a document; installed by the editor at start-up.
    using WindowFactory = std::function<std::shared_ptr<DocumentWindow>(Document&)>;
    static void installWindowFactory(WindowFactory factory);

    // ---- New capture files (see CaptureFileName)
    static std::optional<QString> fileURLForNewCaptureWithExtension(const QString& extension,
                                                                    Error* error = nullptr);
    static std::optional<QString> fileURLForNewScreenshot(Error* error = nullptr);
    static std::optional<QString> fileURLForNewVideo(Error* error = nullptr);
    static QString captureFileName(const QDateTime& when, const QLocale& locale,
                                   const QString& extension);

    Value value(const QString& key) const override;

private:
    // ---- ExportSource
    void exportSettingsChanged() override { updateChangeCount(ChangeType::Done); }
    QObject* exportWindow() override;

    bool fail(Error* error, const QString& reason) const;
    std::optional<DocumentFile::Snapshot> saveSnapshot(Error* error) const;

    WorkerPool* m_pool;
    GraphicList m_graphics;
    DocumentType m_documentType = DocumentType::Image;
    std::unique_ptr<Image> m_image;
    std::unique_ptr<Video> m_video;
    std::unique_ptr<Export> m_export;
    InputType m_inputType = InputType::FileOpened;
    DocumentUndoRecorder m_undoRecorder{*this};
    DocumentExportData m_exportData{*this, m_pool};
    NotificationCenter::Token m_checkpointToken;
    // Who waits for the answer of the close alert that is up.
    std::vector<std::function<void(bool)>> m_closeAnswers;
    // What the marks measure the canvas by; they hold it weakly. Last, so it goes first.
    std::shared_ptr<DocumentCanvas> m_canvas;
};

} // namespace scrivlet
