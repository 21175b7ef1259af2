// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/Export.h"

#include "model/ModelConstants.h"
#include "model/document/Document.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedDecoder.h"
#include "platform/core/Log.h"
#include "platform/settings/UserDefaults.h"

namespace scrivlet {

void Export::registerDefaults()
{
    UserDefaults::standard().registerDefaults({
        {keys::exportFileType, writableTypesForDocumentType(DocumentType::Image).first()},
        {keys::videoExportFileType, writableTypesForDocumentType(DocumentType::Video).first()},
    });
}

QStringList Export::writableTypesForDocumentType(DocumentType type)
{
    switch (type) {
    case DocumentType::Image:
        return {pngType, jpegType};
    case DocumentType::Video:
        return {gifType};
    }
    return {};
}

QString Export::fileTypeKeyForDocumentType(DocumentType type)
{
    switch (type) {
    case DocumentType::Image:
        return keys::exportFileType;
    case DocumentType::Video:
        return keys::videoExportFileType;
    }
    return {};
}

QString Export::defaultFileTypeForDocumentType(DocumentType type)
{
    const QString key = fileTypeKeyForDocumentType(type);
    return key.isEmpty() ? QString() : UserDefaults::standard().stringValue(key).value_or(QString());
}

void Export::setDefaultFileType(const QString& fileType, DocumentType type)
{
    const QString key = fileTypeKeyForDocumentType(type);
    if (!key.isEmpty())
        UserDefaults::standard().setValue(key, fileType);
}

QString Export::fileExtensionForType(const QString& fileType)
{
    if (fileType == pngType)
        return QStringLiteral("png");
    if (fileType == jpegType)
        return QStringLiteral("jpg");
    if (fileType == gifType)
        return QStringLiteral("gif");
    return {};
}

QString Export::dottedFileExtensionForType(const QString& fileType)
{
    return QLatin1Char('.') + fileExtensionForType(fileType);
}

QString Export::savePanelFormatNameForType(const QString& fileType)
{
    return fileExtensionForType(fileType).toUpper();
}

Export::Export(Document* document, QString filenameWithoutExtension)
    : m_document(document), m_filenameWithoutExtension(std::move(filenameWithoutExtension))
{
    m_fileType = defaultFileTypeForDocumentType(document ? document->documentType()
                                                         : DocumentType::Image);
}

Export::~Export()
{
    Log::info(logs::category, logs::dealloc(Log::describe("Export", this)));
}

void Export::setFilenameWithoutExtension(const QString& name)
{
    {
        ChangeScope scope(*this, keys::exportFilename);
        m_filenameWithoutExtension = name;
    }
    changed();
}

void Export::setFileType(const QString& fileType)
{
    {
        ChangeScope scope(*this, keys::exportFilename);
        m_fileType = fileType;
    }
    changed();
}

void Export::changed()
{
    if (m_document)
        m_document->updateChangeCount(DocumentBase::ChangeType::Done);
}

QString Export::filename() const
{
    const QString extension = fileExtension();
    return extension.isEmpty() ? m_filenameWithoutExtension
                               : m_filenameWithoutExtension + QLatin1Char('.') + extension;
}

Value Export::value(const QString& key) const
{
    if (key == keys::exportFilename)
        return filename();
    if (key == keys::exportFileType)
        return m_fileType;
    return Observable::value(key);
}

ArchiveClass Export::archiveClassOf()
{
    return {QStringLiteral("Export"), {QStringLiteral("NSObject")}};
}

void Export::encode(KeyedArchiver& archiver) const
{
    archiver.encodeString(keys::exportFilename, m_filenameWithoutExtension);
    archiver.encodeString(keys::exportFileType, m_fileType);
}

std::unique_ptr<Export> Export::decode(const KeyedDecoder& decoder, QString* error)
{
    std::unique_ptr<Export> e(new Export());
    e->m_filenameWithoutExtension =
        decoder.decodeString(keys::exportFilename, kMaxStoredLength).value_or(QString());
    e->m_fileType = decoder.decodeString(keys::exportFileType, kMaxStoredLength).value_or(QString());
    if (decoder.failed()) {
        if (error)
            *error = decoder.error();
        return nullptr;
    }
    return e;
}

} // namespace scrivlet
