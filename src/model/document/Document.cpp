// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/Document.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/ImageArchive.h"
#include "model/content/ImageOperations.h"
#include "model/content/Video.h"
#include "model/export/Export.h"
#include "model/export/ExportRenderer.h"
#include "model/export/GifExportRun.h"
#include "model/export/VideoExporter.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/Graphic.h"
#include "model/marks/MarkArchive.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"
#include "platform/archive/ArchiveArray.h"
#include "platform/archive/KeyedArchiver.h"
#include "platform/archive/KeyedUnarchiver.h"
#include "platform/archive/PlistPtr.h"
#include "platform/concurrency/WorkerPool.h"
#include "platform/core/Log.h"
#include "platform/document/DocumentWindow.h"
#include "platform/files/PrivateFolder.h"
#include "platform/image/PictureReader.h"
#include "platform/media/MovieReader.h"
#include "platform/settings/PropertyListGuard.h"
#include "platform/settings/UserDefaults.h"
#include "platform/ui/Alert.h"
#include "platform/undo/UndoManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace scrivlet {

namespace {

Document::WindowFactory& windowFactory()
{
    static Document::WindowFactory factory;
    return factory;
}

const QString openFailure = QStringLiteral("The document could not be opened.");

// The data under `key` of the outer dictionary, nullopt when absent; *wrongKind when present
// but not data.
std::optional<QByteArray> dataItem(plist_t dict, const char* key, bool* wrongKind)
{
    plist_t item = plist_dict_get_item(dict, key);
    if (!item)
        return std::nullopt;
    if (plist_get_node_type(item) != PLIST_DATA) {
        *wrongKind = true;
        return std::nullopt;
    }
    char* bytes = nullptr;
    uint64_t length = 0;
    plist_get_data_val(item, &bytes, &length);
    const PlistBuffer<char> owned(bytes);
    return QByteArray(bytes, qsizetype(length));
}

} // namespace

Document::Document(WorkerPool* pool) : DocumentBase(typeName), m_pool(pool)
{
    m_checkpointToken = NotificationCenter::defaultCenter().observe(
        UndoManager::checkpointNotification, &undoManager(),
        [this](const Notification&) { observeUndoManagerCheckpoint(); });
}

Document::~Document()
{
    Log::info(logs::category, logs::dealloc(Log::describe("Document", this)));
    // A GIF still being made is stopped, and whoever waits for it hears that it failed. The
    // export settings go first, so their own waiting save shows no alert for a closed document.
    if (auto run = std::move(m_gifRun)) {
        m_export.reset();
        run->abandon(saveFailedError());
    }
    // Nothing recorded may reach the marks or the picture once the document is going.
    m_checkpointToken.reset();
    m_observedGraphics.clear();
    m_imageObservations.clear();
}

Error Document::scrivletError(int code, const QString& description)
{
    return Error{errorDomain, code, description};
}

Error Document::saveFailedError()
{
    return Error{cocoaErrorDomain, kSaveFailedCode, QStringLiteral("Could not save file."),
                 QStringLiteral("An unexpected error occured.")};
}

// ---- Content

void Document::setImage(std::unique_ptr<Image> image)
{
    m_imageObservations.clear();
    if (m_image)
        undoManager().removeAllActions(m_image.get());
    m_image = std::move(image);
    if (m_image)
        startObservingImage(m_image.get());
}

void Document::setExport(std::unique_ptr<Export> exportSettings)
{
    m_export = std::move(exportSettings);
    if (m_export)
        m_export->setDocument(this);
}

void Document::setInputType(InputType type)
{
    switch (type) {
    case InputType::WindowSnapshot:
        if (m_image)
            m_image->setHasShadow(true);
        m_inputType = InputType::WindowSnapshot;
        return;
    case InputType::UnclassifiedSnapshot:
        if (m_image && isWindowSnapshot(m_image->image())) {
            m_image->setHasShadow(true);
            m_inputType = InputType::WindowSnapshot;
        } else {
            m_inputType = InputType::AreaSnapshot;
        }
        return;
    default:
        m_inputType = type;
        return;
    }
}

// ---- Making a document

bool Document::readImageFromURL(const QString& path, InputType type)
{
    m_documentType = DocumentType::Image;
    PictureReadResult read = PictureReader::readFile(path);
    if (!read.ok())
        Log::warning(logs::category,
                     QStringLiteral("Could not read the picture %1: %2").arg(path, read.message));
    setImage(std::make_unique<Image>(read.picture, m_pool));
    commonSetupForURL(path, type);
    return read.ok();
}

bool Document::readVideoFromURL(const QString& path, InputType type)
{
    m_documentType = DocumentType::Video;
    bool complete = false;
    auto video = Video::fromFile(path);
    if (!video) {
        Log::warning(logs::category,
                     QStringLiteral("Could not open the movie %1: %2").arg(path, video.error()));
    } else {
        m_video = std::move(video.value());
        auto frame = m_video->asset()->frameAt(0);
        if (!frame) {
            Log::warning(logs::category,
                         QStringLiteral("Error creating thumbnail %1").arg(frame.error()));
        } else {
            setImage(std::make_unique<Image>(Picture(frame.value(), m_video->displaySize()),
                                             m_pool));
            complete = true;
        }
    }
    commonSetupForURL(path, type);
    return complete;
}

void Document::commonSetupForURL(const QString& path, InputType type)
{
    // Only the last extension goes: "a.b.c.png" is "a.b.c", and ".hidden" stays ".hidden".
    QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    setExport(std::make_unique<Export>(this, name));
    setInputType(type);
}

// ---- The marks

void Document::insertGraphics(const GraphicList& marks, const IndexSet& indexes)
{
    if (marks.size() != indexes.count()) {
        Log::warning(logs::category, QStringLiteral("insertGraphics: %1 marks for %2 indexes; "
                                                    "nothing inserted")
                                         .arg(marks.size())
                                         .arg(indexes.count()));
        return;
    }
    // Each index must be reachable in the growing list: at most the count of marks before it.
    size_t reachable = m_graphics.size();
    for (size_t i : indexes) {
        if (i > reachable) {
            Log::warning(logs::category,
                         QStringLiteral("insertGraphics: index %1 is beyond the marks; nothing "
                                        "inserted")
                             .arg(i));
            return;
        }
        ++reachable;
    }
    if (std::any_of(marks.begin(), marks.end(), [](const auto& m) { return !m; }))
        return;
    {
        ChangeScope scope(*this, keys::graphics, ChangeKind::Insertion,
                          std::vector<size_t>(indexes.begin(), indexes.end()));
        size_t k = 0;
        for (size_t i : indexes)
            m_graphics.insert(m_graphics.begin() + std::ptrdiff_t(i), marks[k++]);
    }
    undoManager().registerUndo(this, [this, indexes] { removeGraphicsAtIndexes(indexes); });
    if (undoManager().isUndoRegistrationEnabled()) {
        for (const auto& mark : marks)
            m_undoGroupInsertedGraphics.insert(mark.get());
    }
    startObservingGraphics(marks);
}

void Document::removeGraphicsAtIndexes(const IndexSet& indexes)
{
    if (indexes.isEmpty())
        return;
    if (*std::prev(indexes.end()) >= m_graphics.size()) {
        Log::warning(logs::category,
                     QStringLiteral("removeGraphicsAtIndexes: index beyond the marks; nothing "
                                    "removed"));
        return;
    }
    GraphicList marks;
    for (size_t i : indexes)
        marks.push_back(m_graphics[i]);
    stopObservingGraphics(marks);
    // The undo record holds the marks from here on.
    undoManager().registerUndo(this, [this, marks, indexes] { insertGraphics(marks, indexes); });
    ChangeScope scope(*this, keys::graphics, ChangeKind::Removal,
                      std::vector<size_t>(indexes.begin(), indexes.end()));
    for (auto it = indexes.end(); it != indexes.begin();) {
        --it;
        m_graphics.erase(m_graphics.begin() + std::ptrdiff_t(*it));
    }
}

void Document::setGraphicProperties(const GraphicPropertiesMap& properties)
{
    for (const GraphicProperties& entry : properties) {
        for (const auto& [key, value] : entry.values) {
            if (!entry.graphic->setValue(key, value))
                Log::warning(logs::category,
                             QStringLiteral("Undo could not set \"%1\" on a mark").arg(key));
        }
    }
}

void Document::startObservingGraphics(const GraphicList& marks)
{
    for (const auto& mark : marks) {
        Graphic* g = mark.get();
        MarkObservation& entry = m_observedGraphics[g];
        entry = MarkObservation{};
        entry.graphic = mark;
        for (const QString& key : g->keysForValuesToObserveForUndo())
            observeProperty(entry, key);
        entry.undoKeys = g->observe(keys::keysForValuesToObserveForUndo,
                                    [this, g](const Change& change) {
                                        if (!change.isPrior)
                                            undoKeysChanged(g);
                                    });
    }
}

void Document::stopObservingGraphics(const GraphicList& marks)
{
    for (const auto& mark : marks) {
        // Moved out first: ending an observation must not run inside the map's erase.
        auto it = m_observedGraphics.find(mark.get());
        if (it == m_observedGraphics.end())
            continue;
        MarkObservation ended = std::move(it->second);
        m_observedGraphics.erase(it);
    }
}

void Document::observeProperty(MarkObservation& entry, const QString& key)
{
    Graphic* g = entry.graphic.get();
    entry.properties[key] = g->observe(key, [this, g](const Change& change) {
        if (!change.isPrior)
            graphicPropertyChanged(g, change);
    });
}

void Document::undoKeysChanged(Graphic* graphic)
{
    auto it = m_observedGraphics.find(graphic);
    if (it == m_observedGraphics.end())
        return;
    MarkObservation& entry = it->second;
    const QStringList now = graphic->keysForValuesToObserveForUndo();
    for (auto p = entry.properties.begin(); p != entry.properties.end();) {
        if (!now.contains(p->first))
            p = entry.properties.erase(p);
        else
            ++p;
    }
    for (const QString& key : now) {
        if (!entry.properties.contains(key))
            observeProperty(entry, key);
    }
}

void Document::graphicPropertyChanged(Graphic* graphic, const Change& change)
{
    if (m_undoGroupInsertedGraphics.contains(graphic))
        return;
    if (change.oldValue == change.newValue)
        return;
    UndoManager& undo = undoManager();
    // Nothing is filed while registration is off, so nothing is gathered either: a map made now
    // would never be registered and would swallow the rest of the group.
    if (!undo.isUndoRegistrationEnabled())
        return;
    auto it = m_observedGraphics.find(graphic);
    if (it == m_observedGraphics.end())
        return;
    // One map per group, registered when it is made and filled as the group goes on; this
    // reference stays in use even if a listener resets the document's.
    std::shared_ptr<GraphicPropertiesMap> map = m_undoGroupOldPropertiesPerGraphic;
    if (!map) {
        map = std::make_shared<GraphicPropertiesMap>();
        m_undoGroupOldPropertiesPerGraphic = map;
        undo.registerUndo(this, [this, map] { setGraphicProperties(*map); });
    }
    auto entry = std::find_if(map->begin(), map->end(),
                              [&](const GraphicProperties& p) { return p.graphic.get() == graphic; });
    if (entry == map->end()) {
        map->push_back({it->second.graphic, {}});
        entry = std::prev(map->end());
    }
    // The first old value of the group stays: undo puts back the state before the group.
    entry->values.try_emplace(change.key, change.oldValue);
}

void Document::startObservingImage(Image* image)
{
    m_imageObservations.push_back(image->observe(Image::imageKey, [this](const Change& change) {
        if (!change.isPrior)
            imageChanged(change);
    }));
    m_imageObservations.push_back(image->observe(Image::scaleKey, [this](const Change& change) {
        if (!change.isPrior)
            imageChanged(change);
    }));
}

void Document::imageChanged(const Change& change)
{
    Image* image = m_image.get();
    if (!image)
        return;
    UndoManager& undo = undoManager();
    if (change.key == Image::imageKey) {
        const Picture* old = change.oldValue.custom<Picture>();
        if (!old)
            return;
        undo.registerUndo(image, [image, picture = *old] { image->setImage(picture); });
        // Registered to run first on undo. It records the flag it replaces, so redoing a crop
        // brings back the flag the crop left, not the one the undo restored.
        undo.registerUndo(image, [this, image, flag = image->hasShadow()] {
            restoreImageShadow(image, flag);
        });
    } else if (change.key == Image::scaleKey) {
        const double old = change.oldValue.toDouble(100);
        undo.registerUndo(image, [image, old] { image->setScale(old); });
    }
}

void Document::restoreImageShadow(Image* image, bool hasShadow)
{
    const bool replaced = image->hasShadow();
    image->setHasShadow(hasShadow);
    undoManager().registerUndo(image, [this, image, replaced] {
        restoreImageShadow(image, replaced);
    });
}

void Document::observeUndoManagerCheckpoint()
{
    m_undoGroupOldPropertiesPerGraphic.reset();
    m_undoGroupInsertedGraphics.clear();
    m_cachedExportData.reset();
    ++m_exportGeneration;
}

void Document::autosave()
{
    if (m_documentType == DocumentType::Video)
        return;
    updateChangeCount(ChangeType::Done);
    autosaveWithCompletion([this](bool saved, const Error&) {
        if (saved)
            updateChangeCount(ChangeType::Cleared);
    });
}

// ---- DocumentBase

QString Document::displayName() const
{
    return m_export ? m_export->filename() : DocumentBase::displayName();
}

std::optional<QByteArray> Document::dataOfType(const QString& type, Error* error)
{
    const auto failWith = [&](const QString& reason) -> std::optional<QByteArray> {
        Log::warning(logs::category, QStringLiteral("Could not save the document: %1").arg(reason));
        if (error)
            *error = Error{errorDomain, 1, QStringLiteral("The document could not be saved."),
                           reason};
        return std::nullopt;
    };
    if (type != typeName)
        return exportDataOfType(type, error);
    if (!m_image)
        return failWith(QStringLiteral("The document has no picture."));
    if (!m_export)
        return failWith(QStringLiteral("The document has no export settings."));

    QString why;
    std::vector<MarkArchive> wrappers;
    wrappers.reserve(m_graphics.size());
    ArchiveArray marks(ArchiveArray::Class::MutableArray);
    for (const auto& mark : m_graphics) {
        wrappers.emplace_back(*mark);
        marks.appendObject(wrappers.back());
    }
    const auto graphicsArchive = KeyedArchiver::archiveRoot(marks, &why);
    if (!graphicsArchive)
        return failWith(why);
    const auto exportArchive = KeyedArchiver::archiveRoot(*m_export, &why);
    if (!exportArchive)
        return failWith(why);
    const auto imageArchive = ImageArchive::archive(*m_image, &why);
    if (!imageArchive)
        return failWith(why);

    PlistPtr dict(plist_new_dict());
    const auto setData = [&](const char* key, const QByteArray& bytes) {
        plist_dict_set_item(dict.get(), key, plist_new_data(bytes.constData(), uint64_t(bytes.size())));
    };
    setData("graphics", *graphicsArchive);
    setData("export", *exportArchive);
    setData("image", *imageArchive);
    plist_dict_set_item(dict.get(), "inputType",
                        plist_new_uint(uint64_t(static_cast<int>(m_inputType))));
    plist_dict_set_item(dict.get(), "version", plist_new_uint(uint64_t(kVersion)));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict.get(), &out, &length);
    const PlistBuffer<char> owned(out);
    if (!out || length == 0)
        return failWith(QStringLiteral("The property list could not be written."));
    return QByteArray(out, qsizetype(length));
}

bool Document::fail(Error* error, const QString& reason) const
{
    Log::warning(logs::category, QStringLiteral("%1 %2").arg(openFailure, reason));
    if (error)
        *error = Error{errorDomain, 2, openFailure, reason};
    return false;
}

bool Document::readFromData(const QByteArray& data, const QString& type, Error* error)
{
    if (type != typeName)
        return fail(error, QStringLiteral("It is not a Scrivlet document."));
    // Only the binary form is ours; the XML reader of the property-list library is not made for
    // damaged input.
    if (!data.startsWith("bplist00"))
        return fail(error, QStringLiteral("It is not a Scrivlet document."));
    const PropertyListGuard::Limits limits{kMaxFileBytes, 4, quint32(kMaxFileBytes + (64 << 20)),
                                           KeyedUnarchiver::kNodeCost};
    if (const QString refusal = PropertyListGuard::check(data, limits); !refusal.isEmpty())
        return fail(error, QStringLiteral("The file is damaged (%1).").arg(refusal));
    plist_t raw = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &raw);
    const PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return fail(error, QStringLiteral("It is not a Scrivlet document."));

    bool wrongKind = false;
    const auto imageBytes = dataItem(root.get(), "image", &wrongKind);
    const auto exportBytes = dataItem(root.get(), "export", &wrongKind);
    const auto graphicsBytes = dataItem(root.get(), "graphics", &wrongKind);
    if (wrongKind)
        return fail(error, QStringLiteral("The file is damaged (an entry has the wrong kind)."));
    qint64 storedInputType = 0;
    if (plist_t item = plist_dict_get_item(root.get(), "inputType")) {
        if (plist_get_node_type(item) != PLIST_UINT)
            return fail(error, QStringLiteral("The file is damaged (the input type is not a "
                                              "number)."));
        uint64_t n = 0;
        plist_get_uint_val(item, &n);
        // Negative numbers are stored as large unsigned ones.
        storedInputType = qint64(n);
        if (storedInputType < INT_MIN || storedInputType > INT_MAX)
            return fail(error, QStringLiteral("The file is damaged (the input type is out of "
                                              "range)."));
    }

    // Everything is read before anything is applied, so a damaged file changes nothing.
    if (!imageBytes)
        return fail(error, QStringLiteral("The document holds no picture."));
    ImageArchive::Decoded decodedImage = ImageArchive::unarchive(*imageBytes, m_pool);
    if (!decodedImage.image)
        return fail(error, QStringLiteral("Its picture cannot be read: %1.").arg(decodedImage.error));

    std::unique_ptr<Export> decodedExport;
    if (exportBytes) {
        auto opened = KeyedUnarchiver::open(*exportBytes);
        if (!opened.archive)
            return fail(error, QStringLiteral("Its export settings cannot be read: %1.")
                                   .arg(opened.error));
        const auto root = opened.archive->decodeRootObject({Export::archiveClassOf().name});
        QString why = opened.archive->error();
        if (root)
            decodedExport = Export::decode(*root, &why);
        if (!decodedExport)
            return fail(error, QStringLiteral("Its export settings cannot be read: %1.")
                                   .arg(why.isEmpty() ? QStringLiteral("they are missing") : why));
    } else {
        // An archive from elsewhere may have none; the document still needs a name and a type.
        decodedExport = std::make_unique<Export>(nullptr, QString());
    }
    // A type we cannot write (or none) falls back to the default of a picture document, which is
    // what a read document is.
    if (!Export::writableTypesForDocumentType(DocumentType::Image)
             .contains(decodedExport->fileType()))
        decodedExport->setFileType(Export::defaultFileTypeForDocumentType(DocumentType::Image));

    GraphicList marks;
    if (graphicsBytes) {
        auto opened = KeyedUnarchiver::open(*graphicsBytes);
        if (!opened.archive)
            return fail(error, QStringLiteral("Its marks cannot be read: %1.").arg(opened.error));
        const auto decoders =
            opened.archive->decodeRootObjects(MarkArchive::classNames(), kMaxGraphics);
        if (opened.archive->failed())
            return fail(error, QStringLiteral("Its marks cannot be read: %1.")
                                   .arg(opened.archive->error()));
        if (decoders) {
            marks.reserve(decoders->size());
            for (const KeyedDecoder& decoder : *decoders) {
                QString why;
                auto mark = MarkArchive::decodeMark(decoder, &why);
                if (!mark)
                    return fail(error, QStringLiteral("Its marks cannot be read: %1.").arg(why));
                marks.push_back(std::move(mark));
            }
        }
    }

    m_documentType = DocumentType::Image;
    setImage(std::move(decodedImage.image));
    setExport(std::move(decodedExport));
    m_inputType = static_cast<InputType>(int(storedInputType));
    UndoManager& undo = undoManager();
    undo.disableUndoRegistration();
    IndexSet indexes;
    for (size_t i = 0; i < marks.size(); ++i)
        indexes.add(i);
    insertGraphics(marks, indexes);
    undo.enableUndoRegistration();
    return true;
}

void Document::makeWindowControllers()
{
    // A picture file that could not be read leaves an Image without pixels: no window either.
    if ((m_documentType == DocumentType::Image && (!m_image || m_image->image().isNull())) ||
        (m_documentType == DocumentType::Video && !m_video)) {
        QTimer::singleShot(0, context(), [this] { close(); });
        return;
    }
    if (const WindowFactory& make = windowFactory())
        addWindowController(make(*this));
}

void Document::setWindowFactory(WindowFactory factory)
{
    windowFactory() = std::move(factory);
}

void Document::canClose(std::function<void(bool shouldClose)> answer)
{
    if (!answer)
        return;
    if (!isDocumentEdited()) {
        answer(true);
        return;
    }
    AlertPresenter* presenter = AlertPresenter::shared();
    if (!presenter) {
        // Nobody can be asked, so nothing is thrown away.
        Log::warning(logs::category,
                     QStringLiteral("An edited document stays open: there is no way to ask"));
        answer(false);
        return;
    }
    QObject* window = nullptr;
    if (!windowControllers().empty()) {
        const auto& first = windowControllers().front();
        first->bringToFront();
        window = first->windowObject();
    }
    const Alert alert{QStringLiteral("Discard image?"), QStringLiteral("Your changes will be lost."),
                      AlertStyle::Informational,
                      {QStringLiteral("Discard"), QStringLiteral("Cancel")}};
    presenter->present(window, alert, [answer](int button) { answer(button != 1); });
}

// ---- Export data

std::optional<QByteArray> Document::exportDataOfType(const QString& type, Error* error)
{
    switch (m_documentType) {
    case DocumentType::Image:
        if (auto data = annotationImageDataForTypeName(type, true))
            return data;
        break;
    case DocumentType::Video:
        if (error)
            *error = scrivletError(kVideoDataOfTypeCode,
                                   QStringLiteral("[Document dataOfType:error:] called on video "
                                                  "document type. Must use dataSignalOfType:"));
        return std::nullopt;
    }
    if (error)
        *error = saveFailedError();
    return std::nullopt;
}

ImageFileType Document::imageFileTypeFromUTIString(const QString& type)
{
    return type == Export::jpegType ? ImageFileType::Jpeg : ImageFileType::Png;
}

std::optional<Picture> Document::renderExport(bool withImage)
{
    if (!m_image)
        return std::nullopt;
    return ExportRenderer::render(*m_image, m_graphics, withImage,
                                  UserDefaults::standard().boolValue(keys::disableAutoScaling));
}

std::optional<QByteArray> Document::annotationImageDataForTypeName(const QString& type,
                                                                   bool withImage)
{
    const std::optional<Picture> picture = renderExport(withImage);
    if (!picture)
        return std::nullopt;
    Error why;
    auto data = ImageWriter::encode(picture->pixels(), picture->pointSize(),
                                    imageFileTypeFromUTIString(type), &why);
    if (!data)
        Log::warning(logs::category,
                     QStringLiteral("Could not encode the export: %1").arg(why.failureReason));
    return data;
}

Signal<QByteArray> Document::dataSignalOfType(const QString& type)
{
    const QPointer<QObject> alive(context());
    if (m_documentType == DocumentType::Video) {
        return Signal<QByteArray>([this, alive](const Subscriber<QByteArray>& out) {
            if (!alive) {
                out.sendError(saveFailedError());
                return;
            }
            subscribeToGif(out);
        });
    }
    return Signal<QByteArray>([this, alive, type](const Subscriber<QByteArray>& out) {
        Error error = saveFailedError();
        const auto data = alive ? dataOfType(type, &error) : std::nullopt;
        if (!data) {
            out.sendError(error);
            return;
        }
        out.sendNext(*data);
        out.sendCompleted();
    });
}

WorkerPool& Document::pool() const
{
    return m_pool ? *m_pool : WorkerPool::shared();
}

void Document::subscribeToGif(const Subscriber<QByteArray>& out)
{
    if (m_cachedExportData) {
        out.sendNext(*m_cachedExportData);
        out.sendCompleted();
        return;
    }
    if (m_gifRun) {
        m_gifRun->join(out);
        return;
    }
    if (!m_video) {
        out.sendError(saveFailedError());
        return;
    }
    m_isExporting = true;
    NotificationCenter::defaultCenter().post(generatingGIFStartNotification, this);
    const uint64_t generation = m_exportGeneration;
    const std::optional<Picture> overlay = renderExport(false);
    if (!overlay) {
        gifEnded(nullptr, generation);
        out.sendError(scrivletError(kOverlayFailedCode,
                                    QStringLiteral("Failed to create annotation overlay for video "
                                                   "export")));
        return;
    }
    const QPointer<QObject> alive(context());
    auto run = GifExportRun::start(VideoExporter::GIFDataForVideo(*m_video, *overlay), pool(),
                                   [this, alive, generation](const QByteArray* gif) {
                                       if (alive)
                                           gifEnded(gif, generation);
                                   });
    m_gifRun = run;
    run->join(out);
}

void Document::gifEnded(const QByteArray* gif, uint64_t generation)
{
    m_gifRun.reset();
    if (gif) {
        // A change while the GIF was made (the marks, the crop) leaves it out of date: it goes to
        // those who asked for it but is not kept for the next export.
        if (generation == m_exportGeneration)
            m_cachedExportData = *gif;
        NotificationCenter::defaultCenter().post(generatingGIFEndNotification, this);
        m_isExporting = false;
        return;
    }
    m_isExporting = false;
    NotificationCenter::defaultCenter().post(generatingGIFEndNotification, this);
}

DocumentSummary Document::analyticsSummary() const
{
    DocumentSummary summary;
    summary.inputType = static_cast<int>(m_inputType);
    summary.isVideo = m_documentType == DocumentType::Video;
    if (summary.isVideo && m_video && m_video->asset())
        summary.duration = m_video->asset()->duration();
    summary.annotations = int(m_graphics.size());
    MarkCounts& counts = summary.counts;
    for (const auto& mark : m_graphics) {
        const Graphic* g = mark.get();
        if (dynamic_cast<const ArrowNormal*>(g))
            ++counts.arrows;
        else if (dynamic_cast<const ArrowLine*>(g))
            ++counts.lines;
        else if (dynamic_cast<const OverlayRectangle*>(g))
            ++counts.rectangleOverlays;
        else if (dynamic_cast<const OverlayCircle*>(g))
            ++counts.ovalOverlays;
        else if (dynamic_cast<const ShapeRectangle*>(g))
            ++counts.rectangles;
        else if (dynamic_cast<const ShapeCircle*>(g))
            ++counts.ovals;
        else if (dynamic_cast<const Text*>(g))
            ++counts.texts;
        else if (dynamic_cast<const Pen*>(g))
            ++counts.pens;
        else if (dynamic_cast<const Pixelate*>(g))
            ++counts.pixelates;
    }
    summary.fileType = m_export ? m_export->fileType() : QString();
    return summary;
}

// ---- New capture files

QString Document::captureFileName(const QDateTime& when, const QLocale& locale,
                                  const QString& extension)
{
    // " at " is English in every locale; the time is the locale's short form.
    QString name = locale.toString(when.date(), QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(" at ") + locale.toString(when.time(), QLocale::ShortFormat);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('.'));
    return name + QLatin1Char('.') + extension;
}

std::optional<QString> Document::fileURLForNewCaptureWithExtension(const QString& extension,
                                                                   Error* error)
{
    const QString name = captureFileName(QDateTime::currentDateTime(), QLocale::system(), extension);
    Error why;
    const auto folder = PrivateFolder::makeUniqueTemporaryFolder(&why);
    if (!folder) {
        Log::warning(logs::category,
                     QStringLiteral("No folder for a new capture: %1").arg(why.description));
        if (error)
            *error = why;
        return std::nullopt;
    }
    return *folder + QLatin1Char('/') + name;
}

std::optional<QString> Document::fileURLForNewScreenshot(Error* error)
{
    return fileURLForNewCaptureWithExtension(QStringLiteral("png"), error);
}

std::optional<QString> Document::fileURLForNewVideo(Error* error)
{
    return fileURLForNewCaptureWithExtension(QStringLiteral("mov"), error);
}

Value Document::value(const QString& key) const
{
    if (key == keys::graphics) {
        Value::List list;
        list.reserve(m_graphics.size());
        for (const auto& mark : m_graphics)
            list.push_back(Value::object(mark));
        return list;
    }
    return DocumentBase::value(key);
}

} // namespace scrivlet
