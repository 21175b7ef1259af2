// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/DocumentFile.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/ImageArchive.h"
#include "model/document/Document.h"
#include "model/document/DocumentLimits.h"
#include "model/export/Export.h"
#include "model/marks/MarkArchive.h"
#include "model/marks/Text.h"
#include "model/text/TextLimits.h"
#include "platform/base/core/Log.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/plist/PropertyListReader.h"
#include "platform/formats/plist/PropertyListWriter.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace scrivlet {

namespace {

// The keys of the outer dictionary.
const QString graphicsKey = QStringLiteral("graphics");
const QString exportKey = QStringLiteral("export");
const QString imageKey = QStringLiteral("image");
const QString inputTypeKey = QStringLiteral("inputType");
const QString versionKey = QStringLiteral("version");

// The outer dictionary, its entries checked for kind but not yet read.
struct Outer {
    std::optional<QByteArray> image;
    std::optional<QByteArray> exportSettings;
    std::optional<QByteArray> graphics;
    // Stays 0 when the file has no input type.
    qint64 inputType = 0;
};

// Always answers false, so callers can write `return failWith(...)`; `why` may be null.
bool failWith(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return false;
}

// The data under `key`, nullopt when absent; *wrongKind when present but not data.
std::optional<QByteArray> dataEntry(const PropertyListReader::Result& read, const QString& key,
                                    bool* wrongKind)
{
    // A key the reader listed in leftOut counts as the wrong kind, not as absent, so the file
    // fails instead of silently losing that entry.
    if (read.leftOut.contains(key)) {
        *wrongKind = true;
        return std::nullopt;
    }
    const auto it = read.map->find(key);
    // An absent key does not set *wrongKind; each caller decides whether absence is allowed.
    if (it == read.map->end())
        return std::nullopt;
    if (const QByteArray* data = it->second.data())
        return *data;
    *wrongKind = true;
    return std::nullopt;
}

// The outer list: a dictionary of three archives and two numbers.
const PropertyListGuard::Limits outerLimits{Document::kMaxFileBytes, 4,
                                            quint32(Document::kMaxFileBytes + (64 << 20)),
                                            KeyedUnarchiver::kNodeCost};

bool readOuter(const QByteArray& data, Outer* outer, QString* why)
{
    // Only the binary form is ours; the XML reader of the property-list library is not made for
    // damaged input.
    const PropertyListReader::Result read = PropertyListReader::readDictionary(
        data, outerLimits, PropertyListReader::Format::BinaryOnly);
    // Every reader failure is turned into a reason for the user: a refused or too-deep list is
    // called damaged, and anything that is not a dictionary is called not a Scrivlet document.
    switch (read.failure) {
    case PropertyListReader::Failure::None:
        break;
    case PropertyListReader::Failure::Refused:
    case PropertyListReader::Failure::TooDeep:
        return failWith(why, QStringLiteral("The file is damaged (%1).").arg(read.error));
    case PropertyListReader::Failure::NotAPropertyList:
    case PropertyListReader::Failure::NotADictionary:
        return failWith(why, QStringLiteral("It is not a Scrivlet document."));
    }

    // wrongKind only ever turns true, so one check after all three entries covers each of them.
    bool wrongKind = false;
    outer->image = dataEntry(read, imageKey, &wrongKind);
    outer->exportSettings = dataEntry(read, exportKey, &wrongKind);
    outer->graphics = dataEntry(read, graphicsKey, &wrongKind);
    if (wrongKind)
        return failWith(why, QStringLiteral("The file is damaged (an entry has the wrong kind)."));
    // The input type is optional, but if it is present it must be an integer and must not be in
    // leftOut.
    const auto inputType = read.map->find(inputTypeKey);
    if (read.leftOut.contains(inputTypeKey) ||
        (inputType != read.map->end() && inputType->second.kind() != Value::Kind::Int))
        return failWith(why, QStringLiteral("The file is damaged (the input type is not a "
                                            "number)."));
    if (inputType != read.map->end()) {
        // Negative numbers are stored as large unsigned ones.
        outer->inputType = inputType->second.toInt();
        // Values outside the int range are refused, so the later cast to int in read is exact.
        if (outer->inputType < INT_MIN || outer->inputType > INT_MAX)
            return failWith(why, QStringLiteral("The file is damaged (the input type is out of "
                                                "range)."));
    }
    return true;
}

std::unique_ptr<Image> readImage(const std::optional<QByteArray>& bytes, WorkerPool* pool,
                                 QString* why)
{
    // Unlike the export settings and the marks, the picture is required; a document without it
    // fails.
    if (!bytes) {
        failWith(why, QStringLiteral("The document holds no picture."));
        return nullptr;
    }
    // The pool is handed to the picture for its pixelation jobs.
    ImageArchive::Decoded decoded = ImageArchive::unarchive(*bytes, pool);
    if (!decoded.image)
        failWith(why, QStringLiteral("Its picture cannot be read: %1.").arg(decoded.error));
    return std::move(decoded.image);
}

std::unique_ptr<Export> readExport(const std::optional<QByteArray>& bytes, QString* why)
{
    std::unique_ptr<Export> decoded;
    // Present settings must decode completely; only missing settings are replaced by defaults.
    if (bytes) {
        auto opened = KeyedUnarchiver::open(*bytes);
        if (!opened.archive) {
            failWith(why,
                     QStringLiteral("Its export settings cannot be read: %1.").arg(opened.error));
            return nullptr;
        }
        // Only the Export class is accepted as the root object.
        const auto root = opened.archive->decodeRootObject({Export::archiveClassOf().name});
        // The reason starts as the archive's own error, and Export::decode may replace it. If both
        // leave it empty, the message below says the settings are missing.
        QString reason = opened.archive->error();
        if (root)
            decoded = Export::decode(*root, &reason);
        if (!decoded) {
            failWith(why, QStringLiteral("Its export settings cannot be read: %1.")
                              .arg(reason.isEmpty() ? QStringLiteral("they are missing") : reason));
            return nullptr;
        }
    } else {
        // An archive from elsewhere may have none; the document still needs a name and a type.
        decoded = std::make_unique<Export>(nullptr, QString());
    }
    // A type we cannot write (or none) falls back to the default of a picture document, which is
    // what a read document is.
    if (!Export::writableTypesForDocumentType(DocumentType::Image).contains(decoded->fileType()))
        decoded->setFileType(Export::defaultFileTypeForDocumentType(DocumentType::Image));
    return decoded;
}

// The size of a mark's text (TextLimits::size), 0 for other marks.
qsizetype textSize(const Graphic& mark)
{
    // A mark that is not a Text adds nothing to the total.
    const auto* text = dynamic_cast<const Text*>(&mark);
    return text ? TextLimits::size(text->contents()) : 0;
}

// Whether the texts of `marks` together are larger than a document's may be.
bool holdsTooMuchText(const GraphicList& marks)
{
    qsizetype total = 0;
    // Stops as soon as the running total passes the limit. Were the limit 100, texts of 60 and 50
    // would stop at the second, whatever follows them.
    for (const auto& mark : marks)
        if ((total += textSize(*mark)) > DocumentLimits::kMaxTextSize)
            return true;
    return false;
}

QString tooMuchText()
{
    return QStringLiteral("Its texts together hold more than %1 characters (an emoji counting as "
                          "%2).")
        .arg(DocumentLimits::kMaxTextSize)
        .arg(TextLimits::kEmojiSize);
}

// Cuts a text read from a file to what a text may hold and to the `room` the texts before it left
// in the document, and answers its size. Opening the document fits every text, so what is
// beyond would freeze the program; the rest of the document is still worth opening.
qsizetype keepWithinLimits(Text& text, qsizetype room)
{
    // Two limits apply: the text's own limit (TextLimits::excess) is checked first, and only if
    // that one passes is the text measured against the room the earlier texts left.
    const QString& contents = text.contents();
    QString excess = TextLimits::excess(contents);
    if (excess.isEmpty() && TextLimits::size(contents) > room)
        excess = QStringLiteral("the texts before it leave room for %1 characters (an emoji "
                                "counting as %2)")
                     .arg(std::max<qsizetype>(room, 0))
                     .arg(TextLimits::kEmojiSize);
    if (!excess.isEmpty()) {
        // The text is cut to the room, so what is kept fits both limits; the cut is logged rather
        // than failing the whole document.
        const QString kept = TextLimits::cut(contents, room);
        Log::warning(logs::category,
                     QStringLiteral("A text of the document was cut from %1 to %2 characters: %3")
                         .arg(contents.size())
                         .arg(kept.size())
                         .arg(excess));
        text.setContents(kept);
    }
    // The size after any cut is returned, so the caller adds what was actually kept to its running
    // total.
    return TextLimits::size(text.contents());
}

bool readMarks(const std::optional<QByteArray>& bytes, GraphicList* marks, QString* why)
{
    // A file without a marks entry opens with no marks.
    if (!bytes)
        return true;
    auto opened = KeyedUnarchiver::open(*bytes);
    if (!opened.archive)
        return failWith(why, QStringLiteral("Its marks cannot be read: %1.").arg(opened.error));
    const auto decoders =
        opened.archive->decodeRootObjects(MarkArchive::classNames(), Document::kMaxGraphics);
    // An archive failure is checked before the decoders are used, since an archive that failed may
    // still return some.
    if (opened.archive->failed())
        return failWith(
            why, QStringLiteral("Its marks cannot be read: %1.").arg(opened.archive->error()));
    if (!decoders)
        return true;
    marks->reserve(decoders->size());
    qsizetype texts = 0;
    // A single mark that cannot be decoded fails the whole document.
    for (const KeyedDecoder& decoder : *decoders) {
        QString reason;
        auto mark = MarkArchive::decodeMark(decoder, &reason);
        if (!mark)
            return failWith(why, QStringLiteral("Its marks cannot be read: %1.").arg(reason));
        // The room shrinks by each kept text. Were the limit 100, a first text of 70 stays whole
        // and a second of 50 is cut to 30, so the document never holds more than the save check
        // allows.
        if (auto* text = dynamic_cast<Text*>(mark.get()))
            texts += keepWithinLimits(*text, DocumentLimits::kMaxTextSize - texts);
        marks->push_back(std::move(mark));
    }
    return true;
}

} // namespace

// Does both steps in one go. They can also be run apart: snapshot archives the marks and the
// export settings and takes the picture's parts, and encode later archives the picture and writes
// the list.
std::optional<QByteArray> DocumentFile::write(const Image& image, const Export& exportSettings,
                                              const GraphicList& marks, InputType inputType,
                                              QString* why)
{
    const auto caught = snapshot(image, exportSettings, marks, inputType, why);
    if (!caught)
        return std::nullopt;
    return encode(*caught, why);
}

std::optional<DocumentFile::Snapshot> DocumentFile::snapshot(const Image& image,
                                                             const Export& exportSettings,
                                                             const GraphicList& marks,
                                                             InputType inputType, QString* why)
{
    // Reading takes no more marks; the save fails rather than write them.
    if (qsizetype(marks.size()) > Document::kMaxGraphics) {
        if (why)
            *why = QStringLiteral("It has more than %1 marks.").arg(Document::kMaxGraphics);
        return std::nullopt;
    }
    // The same text total that reading enforces, so a document that saves reopens without its
    // texts being cut.
    if (holdsTooMuchText(marks)) {
        if (why)
            *why = tooMuchText();
        return std::nullopt;
    }
    // The wrappers stay alive in this vector until archiveRoot has written the list that refers to
    // them.
    std::vector<MarkArchive> wrappers;
    wrappers.reserve(marks.size());
    ArchiveArray list(ArchiveArray::Class::MutableArray);
    for (const auto& mark : marks) {
        wrappers.emplace_back(*mark);
        list.appendObject(wrappers.back());
    }
    auto graphicsArchive = KeyedArchiver::archiveRoot(list, why);
    if (!graphicsArchive)
        return std::nullopt;
    auto exportArchive = KeyedArchiver::archiveRoot(exportSettings, why);
    if (!exportArchive)
        return std::nullopt;
    // The picture is kept as its parts, not as an archive; encode archives it.
    return Snapshot{std::move(*graphicsArchive), std::move(*exportArchive),
                    ImageArchive::partsOf(image), inputType};
}

std::optional<QByteArray> DocumentFile::encode(const Snapshot& snapshot, QString* why)
{
    const auto imageArchive = ImageArchive::archive(snapshot.image, why);
    if (!imageArchive)
        return std::nullopt;

    // Each saved document gets all five keys: the input type is written as an int widened to 64
    // bits, and the version is kVersion.
    const PropertyListWriter::Entries entries{
        {graphicsKey, snapshot.graphics},
        {exportKey, snapshot.exportSettings},
        {imageKey, *imageArchive},
        {inputTypeKey, qint64(static_cast<int>(snapshot.inputType))},
        {versionKey, Document::kVersion},
    };
    auto bytes = PropertyListWriter::writeBinary(entries, 1);
    if (!bytes) {
        if (why)
            *why = QStringLiteral("The property list could not be written.");
        return std::nullopt;
    }
    // The written bytes are checked against the same limits that reading applies, so a file this
    // accepts can be opened again.
    if (const QString refusal = PropertyListGuard::check(*bytes, outerLimits); !refusal.isEmpty()) {
        if (why)
            *why = QStringLiteral("It could not be read back: %1.").arg(refusal);
        return std::nullopt;
    }
    return bytes;
}

// The steps run in order (outer dictionary, picture, export settings, marks). The first failure
// returns nullopt with its reason, so no partly read contents ever reach the caller.
std::optional<DocumentFile::Contents> DocumentFile::read(const QByteArray& data, WorkerPool* pool,
                                                         QString* why)
{
    Outer outer;
    if (!readOuter(data, &outer, why))
        return std::nullopt;
    Contents contents;
    contents.image = readImage(outer.image, pool, why);
    if (!contents.image)
        return std::nullopt;
    contents.exportSettings = readExport(outer.exportSettings, why);
    if (!contents.exportSettings)
        return std::nullopt;
    if (!readMarks(outer.graphics, &contents.marks, why))
        return std::nullopt;
    // Exact, because readOuter refused any value outside the int range.
    contents.inputType = static_cast<InputType>(int(outer.inputType));
    return contents;
}

} // namespace scrivlet
