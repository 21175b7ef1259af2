// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/Document.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/ImageOperations.h"
#include "model/content/Video.h"
#include "model/document/CaptureFileName.h"
#include "model/document/DocumentCanvas.h"
#include "model/document/DocumentFile.h"
#include "model/document/FileReadError.h"
#include "model/export/Export.h"
#include "model/marks/Graphic.h"
#include "model/marks/MarkKinds.h"
#include "platform/base/core/Log.h"
#include "platform/formats/image/PictureReader.h"
#include "platform/formats/media/MovieReader.h"
#include "platform/framework/document/DocumentWindow.h"
#include "platform/framework/ui/Alert.h"
#include "platform/framework/undo/UndoManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace scrivlet {

namespace {

// One factory serves every document and is kept in a function-local static, built on first use;
// while it is empty, makeWindowControllers adds no window.
Document::WindowFactory& windowFactory()
{
    static Document::WindowFactory factory;
    return factory;
}

// The top-level description of every open error made by fail; the specific reason travels with it
// as the error's second part.
const QString openFailure = QStringLiteral("The document could not be opened.");

// Whatever the reason (nothing to save, or a part that reading would refuse), a save fails as a
// whole with the save error, and the file or draft it would replace stays. Safe on any thread.
void saveFailed(Error* error, const QString& reason)
{
    // The reason is only logged; the caller's error is the generic save error, never the reason
    // text.
    Log::warning(logs::category, QStringLiteral("Could not save the document: %1").arg(reason));
    if (error)
        *error = Document::saveFailedError();
}

} // namespace

// The canvas holds a reference to this document, and each inserted mark is given this canvas.
Document::Document(WorkerPool* pool)
    : DocumentBase(typeName), m_pool(pool), m_canvas(std::make_shared<DocumentCanvas>(*this))
{
    m_undoRecorder.start();
    // Every undo checkpoint ends a group of changes: the recorder starts a new one and the
    // export data made before it is out of date.
    m_checkpointToken = NotificationCenter::defaultCenter().observe(
        UndoManager::checkpointNotification, &undoManager(), [this](const Notification&) {
            m_undoRecorder.checkpoint();
            m_exportData.documentChanged();
        });
}

Document::~Document()
{
    Log::debug(logs::category, logs::dealloc(Log::describe("Document", this)));
    // A GIF still being made is stopped, and whoever waits for it hears that it failed. The
    // export settings go first, so their own waiting save shows no alert for a closed document.
    if (m_exportData.isMakingGif()) {
        m_export.reset();
        m_exportData.abandonGif();
    }
    // Nothing recorded may reach the marks or the picture once the document is going.
    m_checkpointToken.reset();
    // The observer token goes before the recorder stops, so no late checkpoint can reach a stopped
    // recorder.
    m_undoRecorder.stop();
}

Error Document::scrivletError(int code, const QString& description)
{
    return Error{errorDomain, code, description};
}

// ---- Content

void Document::setImage(std::unique_ptr<Image> image)
{
    // The recorder lets go of the old picture and the undo steps aimed at it are removed before it
    // is replaced, so undo never acts on an Image that is gone.
    m_undoRecorder.watchImage(nullptr);
    if (m_image)
        undoManager().removeAllActions(m_image.get());
    m_image = std::move(image);
    m_undoRecorder.watchImage(m_image.get());
}

void Document::setExport(std::unique_ptr<Export> exportSettings)
{
    m_export = std::move(exportSettings);
    // The export settings are pointed back at this document only when there are some; a null
    // leaves the document without export settings.
    if (m_export)
        m_export->setDocument(this);
}

void Document::setInputType(InputType type)
{
    switch (type) {
    case InputType::WindowSnapshot:
        // A snapshot declared as a window gets a shadow without its pixels being looked at.
        if (m_image)
            m_image->setHasShadow(true);
        m_inputType = InputType::WindowSnapshot;
        return;
    case InputType::UnclassifiedSnapshot:
        // An unclassified snapshot is judged by its pixels: a clear bottom-left corner makes it a
        // window snapshot with a shadow; anything else, including having no picture, makes it an
        // area snapshot.
        if (m_image && isWindowSnapshot(m_image->image())) {
            m_image->setHasShadow(true);
            m_inputType = InputType::WindowSnapshot;
        } else {
            m_inputType = InputType::AreaSnapshot;
        }
        return;
    default:
        // Every other type is stored as given.
        m_inputType = type;
        return;
    }
}

// ---- Making a document

bool Document::readImageFromURL(const QString& path, InputType type, Error* error)
{
    m_documentType = DocumentType::Image;
    PictureReadResult read = PictureReader::readFile(path);
    // A failed read still goes on: an Image is made from whatever picture the result holds, and
    // the export settings and input type are set; makeWindowControllers later refuses a window
    // when that picture is null.
    if (!read.ok()) {
        Log::warning(logs::category, QStringLiteral("Could not read the picture %1: %2")
                                         .arg(Log::quoted(path), read.message));
        if (error)
            *error = FileReadError::forPicture(path, read);
    }
    setImage(std::make_unique<Image>(read.picture, m_pool));
    commonSetupForURL(path, type);
    return read.ok();
}

bool Document::readVideoFromURL(const QString& path, InputType type, Error* error)
{
    m_documentType = DocumentType::Video;
    bool complete = false;
    // No settings are passed, so the Video reads the auto-scaling setting from
    // UserDefaults::standard().
    auto video = Video::fromFile(path);
    if (!video) {
        Log::warning(logs::category, QStringLiteral("Could not open the movie %1: %2")
                                         .arg(Log::quoted(path), video.error()));
        if (error)
            *error = FileReadError::forMovie(path);
    } else {
        m_video = std::move(video.value());
        // The first frame becomes the document's picture, given the movie's display size in
        // points, so the picture's point size matches displaySize(): a 2880 × 1800 frame with a
        // density of 1440 × 900 points gives a picture of 1440 × 900 points.
        auto frame = m_video->asset()->frameAt(0);
        if (!frame) {
            Log::warning(logs::category,
                         QStringLiteral("Error creating thumbnail %1").arg(frame.error()));
        } else {
            setImage(
                std::make_unique<Image>(Picture(frame.value(), m_video->displaySize()), m_pool));
            // Only a movie with a first frame counts as complete; a movie without one still stays
            // in m_video.
            complete = true;
        }
    }
    // This runs on failure too, so even a failed document has export settings and an input type.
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
    // The export settings are named for the file without its extension, and displayName then shows
    // that name.
    setExport(std::make_unique<Export>(this, name));
    setInputType(type);
}

// ---- The marks

void Document::insertGraphics(const GraphicList& marks, const IndexSet& indexes)
{
    // Each mark needs exactly one index; a mismatch inserts none of them rather than some.
    if (marks.size() != indexes.count()) {
        Log::warning(logs::category, QStringLiteral("insertGraphics: %1 marks for %2 indexes; "
                                                    "nothing inserted")
                                         .arg(marks.size())
                                         .arg(indexes.count()));
        return;
    }
    // Each index must be reachable in the growing list: at most the count of marks before it.
    size_t reachable = m_graphics.size();
    // Walked in the set's order, each index is checked against the list as it will be after the
    // earlier insertions: with 3 marks, {1, 4} passes (1 ≤ 3, then 4 ≤ 4), while {5} fails.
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
    // A null mark anywhere cancels the whole insertion, with no log entry.
    if (std::any_of(marks.begin(), marks.end(), [](const auto& m) { return !m; }))
        return;
    {
        // The change is reported for all indexes at once, and the scope closes before the undo
        // recorder is told, so the recorder hears of a finished insertion.
        ChangeScope scope(*this, keys::graphics, ChangeKind::Insertion,
                          std::vector<size_t>(indexes.begin(), indexes.end()));
        size_t k = 0;
        for (size_t i : indexes) {
            // marks[k] pairs the k-th mark with the k-th index, which is its final position; each
            // mark is pointed at the shared canvas before it joins the list.
            marks[k]->setCanvas(m_canvas);
            m_graphics.insert(m_graphics.begin() + std::ptrdiff_t(i), marks[k++]);
        }
    }
    m_undoRecorder.graphicsInserted(indexes);
}

void Document::removeGraphicsAtIndexes(const IndexSet& indexes)
{
    if (indexes.isEmpty())
        return;
    // The set's last index is its largest, so checking it alone bounds them all; an out-of-range
    // set removes nothing.
    if (*std::prev(indexes.end()) >= m_graphics.size()) {
        Log::warning(logs::category,
                     QStringLiteral("removeGraphicsAtIndexes: index beyond the marks; nothing "
                                    "removed"));
        return;
    }
    GraphicList marks;
    for (size_t i : indexes)
        marks.push_back(m_graphics[i]);
    // The recorder gets the marks before they leave the list, together with the indexes they held.
    m_undoRecorder.graphicsRemoved(marks, indexes);
    ChangeScope scope(*this, keys::graphics, ChangeKind::Removal,
                      std::vector<size_t>(indexes.begin(), indexes.end()));
    // Erasing from the highest index down keeps the positions still to be erased from shifting:
    // removing {1, 3} from five marks erases 3, then 1.
    for (auto it = indexes.end(); it != indexes.begin();) {
        --it;
        m_graphics.erase(m_graphics.begin() + std::ptrdiff_t(*it));
    }
}

void Document::setGraphicProperties(const GraphicPropertiesMap& properties)
{
    for (const GraphicProperties& entry : properties) {
        for (const auto& [key, value] : entry.values) {
            // A key a mark refuses is logged and skipped; the other keys and marks are still set.
            if (!entry.graphic->setValue(key, value))
                Log::warning(logs::category,
                             QStringLiteral("Undo could not set \"%1\" on a mark").arg(key));
        }
    }
}

void Document::autosave()
{
    // Video documents are never autosaved.
    if (m_documentType == DocumentType::Video)
        return;
    // The change count is raised before the autosave and cleared only when it succeeds, so a
    // failed autosave leaves the document edited.
    updateChangeCount(ChangeType::Done);
    autosaveWithCompletion([this](bool saved, const Error&) {
        if (saved)
            updateChangeCount(ChangeType::Cleared);
    });
}

// ---- DocumentBase

QString Document::displayName() const
{
    // Without export settings the base class's name is used.
    return m_export ? m_export->filename() : DocumentBase::displayName();
}

std::optional<DocumentFile::Snapshot> Document::saveSnapshot(Error* error) const
{
    QString why;
    // A missing picture is checked before missing export settings, so a document lacking both
    // reports the picture.
    if (!m_image)
        why = QStringLiteral("The document has no picture.");
    else if (!m_export)
        why = QStringLiteral("The document has no export settings.");
    std::optional<DocumentFile::Snapshot> snapshot;
    if (why.isEmpty())
        snapshot = DocumentFile::snapshot(*m_image, *m_export, m_graphics, m_inputType, &why);
    // A missing part and a refused snapshot both end in saveFailed with the same save error.
    if (!snapshot)
        saveFailed(error, why);
    return snapshot;
}

std::optional<QByteArray> Document::dataOfType(const QString& type, Error* error)
{
    // Any other type is an export format, made by the export data rather than by the document
    // file.
    if (type != typeName)
        return m_exportData.dataOfType(type, error);
    const auto snapshot = saveSnapshot(error);
    if (!snapshot)
        return std::nullopt;
    QString why;
    auto data = DocumentFile::encode(*snapshot, &why);
    if (!data)
        saveFailed(error, why);
    return data;
}

std::optional<DocumentBase::DraftEncoder> Document::draftEncoder(Error* error)
{
    // The snapshot is taken now, on the calling thread; the returned encoder owns it and only
    // encodes, so it can run later.
    auto snapshot = saveSnapshot(error);
    if (!snapshot)
        return std::nullopt;
    return [snapshot = std::move(*snapshot)](Error* error) {
        QString why;
        auto data = DocumentFile::encode(snapshot, &why);
        if (!data)
            saveFailed(error, why);
        return data;
    };
}

bool Document::fail(Error* error, const QString& reason) const
{
    Log::warning(logs::category, QStringLiteral("%1 %2").arg(openFailure, reason));
    // The error carries code 2, the generic message as its description and the reason as its
    // second part.
    if (error)
        *error = Error{errorDomain, 2, openFailure, reason};
    return false;
}

bool Document::readFromData(const QByteArray& data, const QString& type, Error* error)
{
    // Any type but the document's own is refused before the data is read.
    if (type != typeName)
        return fail(error, QStringLiteral("It is not a Scrivlet document."));
    QString why;
    std::optional<DocumentFile::Contents> read = DocumentFile::read(data, m_pool, &why);
    if (!read)
        return fail(error, why);
    // A read document is always an image document, and its input type is restored directly,
    // without the classification setInputType does.
    m_documentType = DocumentType::Image;
    setImage(std::move(read->image));
    setExport(std::move(read->exportSettings));
    m_inputType = read->inputType;
    UndoManager& undo = undoManager();
    // Undo registration is off while the saved marks go in, so opening a file leaves nothing to
    // undo; indexes 0 to n − 1 append them in their saved order.
    undo.disableUndoRegistration();
    IndexSet indexes;
    for (size_t i = 0; i < read->marks.size(); ++i)
        indexes.add(i);
    insertGraphics(read->marks, indexes);
    undo.enableUndoRegistration();
    return true;
}
void Document::makeWindowControllers()
{
    // A picture file that could not be read leaves an Image without pixels: no window either.
    if ((m_documentType == DocumentType::Image && (!m_image || m_image->image().isNull())) ||
        (m_documentType == DocumentType::Video && !m_video)) {
        // Closing is deferred to the event loop through context(), so it happens after this call
        // returns, and not at all if context() is destroyed first.
        QTimer::singleShot(0, context(), [this] { close(); });
        return;
    }
    // Without an installed factory no window is added.
    if (const WindowFactory& make = windowFactory())
        addWindowController(make(*this));
}

void Document::installWindowFactory(WindowFactory factory)
{
    windowFactory() = std::move(factory);
}

void Document::canClose(std::function<void(bool shouldClose)> answer)
{
    // A null answer is dropped and nothing is asked.
    if (!answer)
        return;
    // An unedited document closes without asking.
    if (!isDocumentEdited()) {
        answer(true);
        return;
    }
    m_closeAnswers.push_back(std::move(answer));
    // While an alert is up, later askers only queue; the one alert answers them all.
    if (m_closeAnswers.size() > 1)
        return;
    const auto tell = [this](bool shouldClose) {
        // Each asker may close the document; the list is taken first.
        const auto answers = std::exchange(m_closeAnswers, {});
        for (const auto& waiting : answers)
            waiting(shouldClose);
    };
    AlertPresenter* presenter = AlertPresenter::shared();
    if (!presenter) {
        // Nobody can be asked, so nothing is thrown away.
        Log::warning(logs::category,
                     QStringLiteral("An edited document stays open: there is no way to ask"));
        tell(false);
        return;
    }
    QObject* window = nullptr;
    // The alert is tied to the first window, which is brought to the front; with no window it is
    // presented without one.
    if (!windowControllers().empty()) {
        const auto& first = windowControllers().front();
        first->bringToFront();
        window = first->windowObject();
    }
    const Alert alert{QStringLiteral("Discard image?"),
                      QStringLiteral("Your changes will be lost."),
                      AlertStyle::Informational,
                      {QStringLiteral("Discard"), QStringLiteral("Cancel")}};
    // The alert may outlive the document (it goes with its window later); then nobody waits.
    const QPointer<QObject> alive(context());
    // The buttons are Discard (0) and Cancel (1): Cancel keeps the document open, and any other
    // answer closes it.
    presenter->present(window, alert, [alive, tell](int button) {
        if (alive)
            tell(button != 1);
    });
}

// ---- ExportSource

QObject* Document::exportWindow()
{
    // Exports are tied to the first window, or to none when there is no window.
    return windowControllers().empty() ? nullptr : windowControllers().front()->windowObject();
}

DocumentUsage Document::usageSummary() const
{
    DocumentUsage usage;
    usage.inputType = static_cast<int>(m_inputType);
    usage.isVideo = m_documentType == DocumentType::Video;
    // A duration is filled in only for a video document with a movie.
    if (usage.isVideo && m_video && m_video->asset())
        usage.duration = m_video->asset()->duration();
    usage.annotations = int(m_graphics.size());
    // Kinds whose class has an empty usage name are left out; each other kind is counted by
    // comparing each mark's class object with the kind's.
    for (const MarkKinds::Kind& kind : MarkKinds::all()) {
        const GraphicClass* cls = kind.graphicClass;
        if (cls->usageName.isEmpty())
            continue;
        const auto count =
            std::count_if(m_graphics.begin(), m_graphics.end(),
                          [cls](const auto& g) { return &g->graphicClass() == cls; });
        usage.markCounts.push_back({cls->usageName, int(count)});
    }
    // The file type is empty without export settings.
    usage.fileType = m_export ? m_export->fileType() : QString();
    return usage;
}

// ---- New capture files

QString Document::captureFileName(const QDateTime& when, const QLocale& locale,
                                  const QString& extension)
{
    return CaptureFileName::forMoment(when, locale, extension);
}

std::optional<QString> Document::fileURLForNewCaptureWithExtension(const QString& extension,
                                                                   Error* error)
{
    return CaptureFileName::newPath(extension, error);
}

std::optional<QString> Document::fileURLForNewScreenshot(Error* error)
{
    // Screenshots are PNG files and recordings MOV files, each call making a fresh private folder.
    return CaptureFileName::newPath(QStringLiteral("png"), error);
}

std::optional<QString> Document::fileURLForNewVideo(Error* error)
{
    return CaptureFileName::newPath(QStringLiteral("mov"), error);
}

Value Document::value(const QString& key) const
{
    // The marks are handed out as object values in list order; every other key goes to the base
    // class.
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
