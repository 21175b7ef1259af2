// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentTypes.h"
#include "model/document/DocumentLimits.h"
#include "model/export/ExportSource.h"
#include "model/export/ExportedFile.h"
#include "platform/base/async/Signal.h"
#include "platform/base/core/Observable.h"
#include "platform/formats/archive/ArchiveClass.h"
#include "platform/formats/archive/KeyedEncodable.h"
#include "platform/framework/ui/SavePanel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace scrivlet {

class KeyedDecoder;

// A document's export settings: the file name without extension and the file type (a type
// identifier such as "public.png"). The window title follows the name, so a change of either is
// announced under "kExportFilenameKey" and counts as a change of the document.
//
// Each kind of document has its own writable types and its own default type in the settings.
// Stored in the saved document under "kExportFilenameKey" and "kExportFileTypeKey".
//
// The outputs: a fresh temporary file (what the share actions, drag-out and uploads use), the
// clipboard, and the save sheet. Wherever a path is made from the name it goes through
// SafeFileName, so a stored "../x" or "a/b" stays one file in the folder written to. Main thread
// only.
class Export : public Observable, public KeyedEncodable {
public:
    static inline const QString pngType = QStringLiteral("public.png");
    static inline const QString jpegType = QStringLiteral("public.jpeg");
    static inline const QString gifType = QStringLiteral("com.compuserve.gif");
    // Posted once a save from the sheet has written its file, with the document (the
    // ExportSource) as object and its DocumentUsage under usageKey. The application turns it
    // into the "Output" usage event; the model sends no event itself.
    static inline const QString outputSavedNotification = QStringLiteral("ExportOutputSaved");
    static inline const QString usageKey = QStringLiteral("usage");
    // The longest name or type read from a saved document.
    static constexpr qsizetype kMaxStoredLength = DocumentLimits::kMaxStoredNameLength;

    // Registers the default type of each kind of document.
    static void registerDefaults();
    static QStringList writableTypesForDocumentType(DocumentType type);
    // The settings key of the kind's default type; empty for a kind that has none.
    static QString fileTypeKeyForDocumentType(DocumentType type);
    static QString defaultFileTypeForDocumentType(DocumentType type);
    static void setDefaultFileType(const QString& fileType, DocumentType type);
    // "png", "jpg", "gif"; empty for a type we cannot name.
    static QString fileExtensionForType(const QString& fileType);
    // The extensions other than fileExtensionForType that files of the type have ("jpeg").
    static QStringList otherFileExtensionsForType(const QString& fileType);
    static QString dottedFileExtensionForType(const QString& fileType);
    static QString savePanelFormatNameForType(const QString& fileType);
    // "image/png", "image/jpeg", "image/gif"; empty for a type we cannot name.
    static QString mimeTypeForType(const QString& fileType);

    // Settings for `document` (not owned; the document owns its Export) named `filename`, of the
    // default type of the document's kind.
    Export(ExportSource* document, QString filenameWithoutExtension);
    ~Export() override;

    QString filenameWithoutExtension() const { return m_filenameWithoutExtension; }
    void setFilenameWithoutExtension(const QString& name);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& fileType);
    QString fileExtension() const { return fileExtensionForType(m_fileType); }
    // The name with the type's extension: "Shot.png".
    QString filename() const;

    ExportSource* document() const { return m_document; }
    void setDocument(ExportSource* document) { m_document = document; }

    // ---- Outputs. The signals do nothing until subscribed; subscribe on the main thread.

    // On each subscription: the export data written to `filename()` in a new private
    // temporary folder of its own; sends (data, path) once. Fails with the folder's error, the
    // data's error, or "Could not save file." when the file cannot be written.
    Signal<ExportedFile> writeForExportSignal() const;
    // The export data of the current file type written to `filePath` (replaced whole or not at
    // all); sends (data, path) for it. A failed write fails with "Could not save file.".
    Signal<ExportedFile> writeExportedDataToURL(const QString& filePath) const;
    // writeForExportSignal() that also puts the data (under the type's MIME type) and the file's
    // URL on the clipboard, replacing what was there.
    Signal<ExportedFile> copyImageToClipboard() const;

    // Puts the save sheet on the document's window: the name, the formats of the document's
    // kind with the current type selected. Saving sets and remembers the chosen type, writes the
    // file, and once it is written keeps a draft of the document and reports the save. A save
    // that fails shows why and does neither.
    void presentSavePanel();
    // The sheet's format menu picked the format at `index`: the file must be of that type.
    void changeFileFormat(size_t index);
    // The last save sheet put up, with its current format.
    const std::optional<SavePanel>& savePanel() const { return m_savePanel; }

    Value value(const QString& key) const override;

    // Archiving.
    static ArchiveClass archiveClassOf();
    ArchiveClass archiveClass() const override { return archiveClassOf(); }
    void encode(KeyedArchiver& archiver) const override;
    // The Export a saved document holds, not yet tied to a document; nullptr with the reason in
    // *error when a stored value is unusable. A missing key leaves the value empty.
    static std::unique_ptr<Export> decode(const KeyedDecoder& decoder, QString* error = nullptr);

private:
    Export() = default;
    void changed();
    void savePanelEnded(const SavePanelResult& result, const QStringList& offered);
    void saveFailed(const Error& error);
    void saveSucceeded();
    QObject* window() const;

    ExportSource* m_document = nullptr;
    QString m_filenameWithoutExtension;
    QString m_fileType;
    std::optional<SavePanel> m_savePanel;
    // Goes with the Export: callbacks that outlive it check it first.
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace scrivlet
