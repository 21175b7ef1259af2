// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/Export.h"

#include "model/DocumentUsage.h"
#include "model/ModelConstants.h"
#include "model/export/ExportError.h"
#include "model/export/ExportFolders.h"
#include "model/export/SafeFileName.h"
#include "platform/base/core/Log.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/base/files/AtomicFile.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/Alert.h"
#include "platform/services/clipboard/Clipboard.h"

namespace scrivlet {

void Export::registerDefaults()
{
    // The first writable type of each kind becomes its default: PNG for images and GIF for videos.
    // The order of the lists below therefore matters.
    UserDefaults::standard().registerDefaults({
        {keys::exportFileType, writableTypesForDocumentType(DocumentType::Image).first()},
        {keys::videoExportFileType, writableTypesForDocumentType(DocumentType::Video).first()},
    });
}

QStringList Export::writableTypesForDocumentType(DocumentType type)
{
    // The return after the switch covers a value outside the enum's listed kinds, which gets no
    // writable types.
    switch (type) {
    case DocumentType::Image:
        // The order here is also the order of the formats in the save sheet.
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
    // A kind without a key and a key without a stored value both give an empty type.
    // fileExtension() is then empty and filename() has no extension.
    return key.isEmpty() ? QString()
                         : UserDefaults::standard().stringValue(key).value_or(QString());
}

void Export::setDefaultFileType(const QString& fileType, DocumentType type)
{
    const QString key = fileTypeKeyForDocumentType(type);
    // For a kind without a key, nothing is stored.
    if (!key.isEmpty())
        UserDefaults::standard().setValue(key, fileType);
}

QString Export::fileExtensionForType(const QString& fileType)
{
    // For example, "public.jpeg" gives "jpg". Any type not listed here gives an empty string.
    if (fileType == pngType)
        return QStringLiteral("png");
    if (fileType == jpegType)
        return QStringLiteral("jpg");
    if (fileType == gifType)
        return QStringLiteral("gif");
    return {};
}

QStringList Export::otherFileExtensionsForType(const QString& fileType)
{
    if (fileType == jpegType)
        return {QStringLiteral("jpeg")};
    return {};
}

QString Export::dottedFileExtensionForType(const QString& fileType)
{
    return QLatin1Char('.') + fileExtensionForType(fileType);
}

QString Export::savePanelFormatNameForType(const QString& fileType)
{
    // The sheet's format name is the upper-cased extension, for example "PNG" or "JPG".
    return fileExtensionForType(fileType).toUpper();
}

QString Export::mimeTypeForType(const QString& fileType)
{
    if (fileType == pngType)
        return QStringLiteral("image/png");
    if (fileType == jpegType)
        return QStringLiteral("image/jpeg");
    if (fileType == gifType)
        return QStringLiteral("image/gif");
    return {};
}

Export::Export(ExportSource* document, QString filenameWithoutExtension)
    : m_document(document), m_filenameWithoutExtension(std::move(filenameWithoutExtension))
{
    // Without a document, the default type for images is used. The type is read from the settings
    // once, at construction.
    m_fileType =
        defaultFileTypeForDocumentType(document ? document->documentType() : DocumentType::Image);
}

Export::~Export()
{
    Log::debug(logs::category, logs::dealloc(Log::describe("Export", this)));
    // The document closed: what it handed out goes after a while.
    ExportFolders::shared().ownerWent(this);
}

void Export::setFilenameWithoutExtension(const QString& name)
{
    {
        // Both setters announce under the filename key because filename() depends on the name and
        // the type. The scope closes before changed(), so observers see the new value before the
        // document hears of it.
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
    // Without a document, the change is only announced to observers.
    if (m_document)
        m_document->exportSettingsChanged();
}

QString Export::filename() const
{
    const QString extension = fileExtension();
    // For example, "Shot" with type "public.png" gives "Shot.png". An unknown type gives "Shot".
    return extension.isEmpty() ? m_filenameWithoutExtension
                               : m_filenameWithoutExtension + QLatin1Char('.') + extension;
}

Value Export::value(const QString& key) const
{
    // Under the filename key observers read the full name with its extension, not the stored name.
    if (key == keys::exportFilename)
        return filename();
    if (key == keys::exportFileType)
        return m_fileType;
    return Observable::value(key);
}

// ---- Outputs

namespace {

// Writes `data` to `path` whole or not at all. The reason of a failure is logged; the user hears
// the general one.
bool writeAtomically(const QByteArray& data, const QString& path)
{
    QString reason;
    // The reason is filled in only on failure and goes to the log alone.
    if (writeFileAtomically(path, data, &reason))
        return true;
    Log::warning(
        logs::category,
        QStringLiteral("Could not write the export %1: %2").arg(Log::quoted(path), reason));
    return false;
}

} // namespace

Signal<ExportedFile> Export::writeExportedDataToURL(const QString& filePath) const
{
    // Without a document there is no data, so the signal fails at once.
    if (!m_document)
        return Signal<ExportedFile>::failure(ExportError::saveFailed());
    // An error from the document's data signal passes through unchanged. Only a failed write
    // becomes saveFailed.
    return m_document->dataSignalOfType(m_fileType).flattenMap([filePath](const QByteArray& data) {
        if (!writeAtomically(data, filePath))
            return Signal<ExportedFile>::failure(ExportError::saveFailed());
        return Signal<ExportedFile>::value(ExportedFile{data, filePath});
    });
}

Signal<ExportedFile> Export::writeForExportSignal() const
{
    // The closures hold this weak pointer, so they can tell whether the Export is gone before
    // touching `this`.
    const std::weak_ptr<char> alive = m_alive;
    // A new folder for every subscription, so two exports of the same name never meet.
    const Signal<QString> path([this, alive](const Subscriber<QString>& out) {
        // The body runs on each subscription, possibly after the Export was destroyed.
        if (alive.expired()) {
            out.sendError(ExportError::saveFailed());
            return;
        }
        Error error;
        // The folder is registered to this Export. The destructor's ownerWent call tells the
        // folders their owner is gone.
        const auto folder = ExportFolders::shared().makeFolder(this, &error);
        if (!folder) {
            Log::warning(logs::category,
                         QStringLiteral("No folder for an export: %1").arg(error.description));
            out.sendError(error);
            return;
        }
        // The name goes through SafeFileName, so a stored "../x" stays one file inside the new
        // folder. An unusable name fails the export.
        const auto file =
            SafeFileName::pathInFolder(*folder, m_filenameWithoutExtension, fileExtension());
        if (!file) {
            out.sendError(ExportError::saveFailed());
            return;
        }
        out.sendNext(*file);
        out.sendCompleted();
    });
    return path.flattenMap([this, alive](const QString& file) {
        // The path may arrive after the Export is gone, so liveness is checked again before
        // writing.
        if (alive.expired())
            return Signal<ExportedFile>::failure(ExportError::saveFailed());
        return writeExportedDataToURL(file);
    });
}

Signal<ExportedFile> Export::copyImageToClipboard() const
{
    const std::weak_ptr<char> alive = m_alive;
    return writeForExportSignal().map([this, alive](const ExportedFile& file) {
        // The file is sent on even when the Export is gone; only the clipboard write is skipped.
        if (!alive.expired())
            Clipboard::shared().writeImage(file.data, mimeTypeForType(m_fileType), file.filePath);
        return file;
    });
}

QObject* Export::window() const
{
    return m_document ? m_document->exportWindow() : nullptr;
}

void Export::presentSavePanel()
{
    if (!m_document)
        return;
    SavePanel panel;
    panel.title = QStringLiteral("Save");
    // The dialog would read a "/" in the proposed name as a folder.
    panel.name = SafeFileName::component(m_filenameWithoutExtension);
    for (const QString& type : writableTypesForDocumentType(m_document->documentType())) {
        // selectedFormat takes the count before the push, which is the index this format gets. For
        // example, with type "public.jpeg" among PNG and JPEG it is 1.
        if (type == m_fileType)
            panel.selectedFormat = panel.formats.size();
        panel.formats.push_back({savePanelFormatNameForType(type), type, fileExtensionForType(type),
                                 otherFileExtensionsForType(type)});
    }
    // A kind with no writable types shows no sheet.
    if (panel.formats.empty())
        return;
    const std::weak_ptr<char> alive = m_alive;
    // The sheet may call back after the Export is gone, so the callback checks liveness first.
    panel.formatChanged = [this, alive](size_t index) {
        if (!alive.expired())
            changeFileFormat(index);
    };
    // The panel is stored before presenting, so changeFileFormat can update the selection. It
    // stays stored even when no presenter exists.
    m_savePanel = panel;
    SavePanelPresenter* presenter = SavePanelPresenter::shared();
    if (!presenter) {
        Log::warning(logs::category, QStringLiteral("There is no way to show the save sheet"));
        return;
    }
    // The offered types are captured so the answer can be checked against exactly what the sheet
    // showed.
    QStringList offered;
    for (const SavePanelFormat& format : panel.formats)
        offered << format.type;
    presenter->present(window(), panel, [this, alive, offered](const SavePanelResult& result) {
        if (!alive.expired())
            savePanelEnded(result, offered);
    });
}

void Export::changeFileFormat(size_t index)
{
    // An index outside the stored panel's formats is ignored.
    if (m_savePanel && index < m_savePanel->formats.size())
        m_savePanel->selectedFormat = index;
}

void Export::savePanelEnded(const SavePanelResult& result, const QStringList& offered)
{
    if (!result.accepted || !m_document)
        return;
    // A type not offered or an empty path is only logged. Nothing is set or written.
    if (!offered.contains(result.type) || result.filePath.isEmpty()) {
        Log::warning(logs::category, QStringLiteral("The save sheet answered no usable file"));
        return;
    }
    const QString type = result.type;
    // The type is set before writing because writeExportedDataToURL reads m_fileType. The choice
    // is also remembered as the kind's default.
    setFileType(type);
    setDefaultFileType(type, m_document->documentType());
    const std::weak_ptr<char> alive = m_alive;
    // Values are ignored. Only the error and the completion lead to saveFailed or saveSucceeded,
    // and each checks liveness first.
    writeExportedDataToURL(result.filePath)
        .subscribe(scrivlet::Observer<ExportedFile>{{},
                                                    [this, alive](const Error& error) {
                                                        if (!alive.expired())
                                                            saveFailed(error);
                                                    },
                                                    [this, alive] {
                                                        if (!alive.expired())
                                                            saveSucceeded();
                                                    }});
}

void Export::saveSucceeded()
{
    if (!m_document)
        return;
    // A draft of the document is kept first, and then the save is reported with the document's
    // usage summary.
    m_document->autosave();
    NotificationCenter::defaultCenter().post(
        outputSavedNotification, m_document,
        {{usageKey, Value::custom(m_document->usageSummary())}});
}

void Export::saveFailed(const Error& error)
{
    // An error without words of its own (none should reach here) still says what failed.
    const Error shown = error.hasDescription() ? error : ExportError::saveFailed();
    // The log shows the words that are displayed, but the domain and code of the error that
    // actually arrived.
    Log::warning(logs::category, QStringLiteral("Save failed: %1 %2 (%3 %4)")
                                     .arg(shown.description, shown.failureReason, error.domain)
                                     .arg(error.code));
    AlertPresenter* presenter = AlertPresenter::shared();
    // Without an alert presenter the failure is only logged.
    if (!presenter)
        return;
    presenter->present(
        window(),
        Alert{shown.description, shown.failureReason, AlertStyle::Warning, {QStringLiteral("OK")}},
        [](int) {});
}

ArchiveClass Export::archiveClassOf()
{
    return {QStringLiteral("Export"), {QStringLiteral("NSObject")}};
}

void Export::encode(KeyedArchiver& archiver) const
{
    // Reading takes no longer name or type; the save fails rather than write one.
    if (m_filenameWithoutExtension.size() > kMaxStoredLength ||
        m_fileType.size() > kMaxStoredLength) {
        // A refused archive makes the whole save fail. Neither key is written.
        archiver.refuse(QStringLiteral("an export name or type is longer than %1 characters")
                            .arg(kMaxStoredLength));
        return;
    }
    archiver.encodeString(keys::exportFilename, m_filenameWithoutExtension);
    archiver.encodeString(keys::exportFileType, m_fileType);
}

std::unique_ptr<Export> Export::decode(const KeyedDecoder& decoder, QString* error)
{
    // The private constructor leaves the document null until setDocument ties it to one.
    std::unique_ptr<Export> e(new Export());
    e->m_filenameWithoutExtension =
        decoder.decodeString(keys::exportFilename, kMaxStoredLength).value_or(QString());
    e->m_fileType =
        decoder.decodeString(keys::exportFileType, kMaxStoredLength).value_or(QString());
    // The decoder's failure state covers both reads. An over-long or unusable value gives nullptr,
    // and the first reason goes to *error when one was asked for.
    if (decoder.failed()) {
        if (error)
            *error = decoder.error();
        return nullptr;
    }
    return e;
}

} // namespace scrivlet
