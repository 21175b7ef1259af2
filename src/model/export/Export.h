// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/document/DocumentTypes.h"
#include "platform/archive/ArchiveClass.h"
#include "platform/archive/KeyedEncodable.h"
#include "platform/core/Observable.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace scrivlet {

class Document;
class KeyedDecoder;

// A document's export settings: the file name without extension and the file type (a type
// identifier such as "public.png"). The window title follows the name, so a change of either is
// announced under "kExportFilenameKey" and counts as a change of the document.
//
// Each kind of document has its own writable types and its own default type in the settings.
// Stored in the saved document under "kExportFilenameKey" and "kExportFileTypeKey".
class Export : public Observable, public KeyedEncodable {
public:
    static inline const QString pngType = QStringLiteral("public.png");
    static inline const QString jpegType = QStringLiteral("public.jpeg");
    static inline const QString gifType = QStringLiteral("com.compuserve.gif");
    // The longest name or type read from a saved document.
    static constexpr qsizetype kMaxStoredLength = 4096;

    // Registers the default type of each kind of document.
    static void registerDefaults();
    static QStringList writableTypesForDocumentType(DocumentType type);
    // The settings key of the kind's default type; empty for a kind that has none.
    static QString fileTypeKeyForDocumentType(DocumentType type);
    static QString defaultFileTypeForDocumentType(DocumentType type);
    static void setDefaultFileType(const QString& fileType, DocumentType type);
    // "png", "jpg", "gif"; empty for a type we cannot name.
    static QString fileExtensionForType(const QString& fileType);
    static QString dottedFileExtensionForType(const QString& fileType);
    static QString savePanelFormatNameForType(const QString& fileType);

    // Settings for `document` (not owned; the document owns its Export) named `filename`, of the
    // default type of the document's kind.
    Export(Document* document, QString filenameWithoutExtension);
    ~Export() override;

    QString filenameWithoutExtension() const { return m_filenameWithoutExtension; }
    void setFilenameWithoutExtension(const QString& name);
    QString fileType() const { return m_fileType; }
    void setFileType(const QString& fileType);
    QString fileExtension() const { return fileExtensionForType(m_fileType); }
    // The name with the type's extension: "Shot.png".
    QString filename() const;

    Document* document() const { return m_document; }
    void setDocument(Document* document) { m_document = document; }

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

    Document* m_document = nullptr;
    QString m_filenameWithoutExtension;
    QString m_fileType;
};

} // namespace scrivlet
