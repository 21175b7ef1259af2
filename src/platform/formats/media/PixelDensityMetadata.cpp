// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/PixelDensityMetadata.h"

#include "platform/formats/media/IsoBox.h"
#include "platform/formats/media/QuickTimeMetaBox.h"
#include "platform/formats/plist/PropertyList.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <limits>
#include <vector>

namespace scrivlet {

namespace {

constexpr quint32 kMoov = IsoBox::fourCC("moov");
constexpr quint32 kTrak = IsoBox::fourCC("trak");
constexpr quint32 kMdia = IsoBox::fourCC("mdia");
constexpr quint32 kMinf = IsoBox::fourCC("minf");
constexpr quint32 kStbl = IsoBox::fourCC("stbl");
constexpr quint32 kStco = IsoBox::fourCC("stco");
constexpr quint32 kCo64 = IsoBox::fourCC("co64");
constexpr quint32 kMeta = IsoBox::fourCC("meta");
constexpr quint32 kFtyp = IsoBox::fourCC("ftyp");
constexpr quint32 kMoof = IsoBox::fourCC("moof");
// The major brand that marks a file as QuickTime; any other brand, read in loadMovieBox, gives
// ISO-style metadata boxes.
constexpr quint32 kQuickTimeBrand = IsoBox::fourCC("qt  ");

// Every parse failure is worded as one sentence around a detail given without a capital or final
// period.
template <typename T> MediaResult<T> damaged(const QString& detail)
{
    return MediaResult<T>::failure(
        QStringLiteral("The movie's metadata cannot be read: %1.").arg(detail));
}

// No bounds check: callers make sure four bytes exist at `at`.
quint32 readU32(const QByteArray& data, qint64 at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

// The pointer points into `boxes` and is valid only while that vector lives unchanged.
const IsoBox* firstOf(const std::vector<IsoBox>& boxes, quint32 type)
{
    for (const auto& box : boxes)
        if (box.type == type)
            return &box;
    return nullptr;
}

// The movie box of a file, read whole into `bytes` (where it starts at offset 0).
struct MovieBox {
    IsoBox inFile;
    IsoBox box;
    QByteArray bytes;
    // QuickTime files use a plain 'meta' box, ISO files a full box with version and flags.
    bool quickTime = true;
};

// Only the top-level box list is scanned and the movie box alone is read into memory; for writing,
// a fragmented file (one with a 'moof' box) is refused, since only the chunk tables inside 'moov'
// are moved later.
MediaResult<MovieBox> loadMovieBox(QFile& file, bool forWriting)
{
    auto top = IsoBox::scan(file);
    if (!top)
        return damaged<MovieBox>(top.error());
    const IsoBox* moov = firstOf(top.value(), kMoov);
    if (!moov)
        return damaged<MovieBox>(QStringLiteral("the file has no movie box"));
    if (forWriting && firstOf(top.value(), kMoof))
        return MediaResult<MovieBox>::failure(
            QStringLiteral("Metadata cannot be added to a fragmented movie."));
    // The size is checked before reading, so an oversized movie box is never loaded.
    if (moov->size > PixelDensityMetadata::kMaxMovieBoxBytes)
        return damaged<MovieBox>(QStringLiteral("the movie box is too large"));
    MovieBox movie;
    movie.inFile = *moov;
    if (!file.seek(moov->offset))
        return damaged<MovieBox>(QStringLiteral("the file cannot be read"));
    movie.bytes = file.read(moov->size);
    if (movie.bytes.size() != moov->size)
        return damaged<MovieBox>(QStringLiteral("the movie box is cut short"));
    // `box` addresses the buffer (offset 0) for the child walks, while `inFile` keeps the file
    // position needed to splice the new box in.
    movie.box = *moov;
    movie.box.offset = 0;
    const IsoBox* ftyp = firstOf(top.value(), kFtyp);
    // The first four payload bytes of 'ftyp' are the major brand; without a readable 'ftyp' the
    // default QuickTime form stays.
    if (ftyp && ftyp->payloadSize() >= 4) {
        char brand[4] = {};
        if (file.seek(ftyp->payloadOffset()) && file.read(brand, 4) == 4)
            movie.quickTime = qFromBigEndian<quint32>(brand) == kQuickTimeBrand;
    }
    return MediaResult<MovieBox>::success(std::move(movie));
}

// The metadata box `existing` (or a new one when null) with our item set to `value`.
MediaResult<QByteArray> withItem(const QByteArray& data, const IsoBox* existing,
                                 const QByteArray& value, bool fullBox)
{
    // The empty box is kept only when there is no existing one; its form follows `fullBox`.
    QuickTimeMetaBox meta = QuickTimeMetaBox::makeEmpty(fullBox);
    if (existing) {
        auto parsed = QuickTimeMetaBox::parse(data, *existing);
        if (!parsed)
            return damaged<QByteArray>(parsed.error());
        meta = std::move(parsed.value());
        // A metadata box with a handler other than mdta is refused rather than overwritten, so
        // that metadata is never lost.
        if (meta.handler != QuickTimeMetaBox::kMdta)
            return MediaResult<QByteArray>::failure(
                QStringLiteral("The movie holds metadata of another kind where the pixel density "
                               "belongs."));
    }
    if (auto set =
            meta.setValue(PixelDensityMetadata::kKey, {PixelDensityMetadata::kDataType, value});
        !set)
        return damaged<QByteArray>(set.error());
    return MediaResult<QByteArray>::success(meta.serialize());
}

// `container` (moov or trak) with our item in its metadata box; for moov, the first track is
// given the item too. `fullBox` is the form of a metadata box made new.
MediaResult<QByteArray> rebuild(const QByteArray& data, const IsoBox& container,
                                const QByteArray& value, bool fullBox)
{
    // Children are copied byte for byte in their order, except the first 'meta' and, in 'moov',
    // the first 'trak'; a missing 'meta' is added at the end.
    auto children = IsoBox::children(data, container);
    if (!children)
        return damaged<QByteArray>(children.error());
    QByteArray payload;
    bool metaDone = false;
    // Starting true for a 'trak' means only 'moov' must hold and rewrite a track; the recursive
    // call on the track needs none, so the recursion is one level deep.
    bool trackDone = container.type != kMoov;
    for (const auto& child : children.value()) {
        MediaResult<QByteArray> part = MediaResult<QByteArray>::success(child.bytes(data));
        if (child.type == kMeta && !metaDone) {
            part = withItem(data, &child, value, fullBox);
            metaDone = true;
        } else if (child.type == kTrak && !trackDone) {
            // The first track gets its own metadata box with the same item, through the same walk.
            part = rebuild(data, child, value, fullBox);
            trackDone = true;
        }
        if (!part)
            return part;
        payload += part.value();
    }
    if (!trackDone)
        return MediaResult<QByteArray>::failure(QStringLiteral("The movie has no track."));
    if (!metaDone) {
        auto meta = withItem(data, nullptr, value, fullBox);
        if (!meta)
            return meta;
        payload += meta.value();
    }
    // An empty result from IsoBox::make marks a payload too large to size as a box.
    QByteArray box = IsoBox::make(container.type, payload);
    if (box.isEmpty())
        return MediaResult<QByteArray>::failure(QStringLiteral("The movie box grew too large."));
    return MediaResult<QByteArray>::success(box);
}

// Moves every chunk offset at or after `from` on by `delta`: the media data behind a movie box
// that grew now starts later in the file.
MediaStatus shiftChunkOffsets(QByteArray& moov, qint64 from, qint64 delta)
{
    // Treats the whole rebuilt buffer as the movie box so its tracks can be listed.
    const IsoBox root{kMoov, 0, 8, moov.size()};
    auto tracks = IsoBox::children(moov, root);
    if (!tracks)
        return damaged<std::monostate>(tracks.error());
    for (const auto& trak : tracks.value()) {
        if (trak.type != kTrak)
            continue;
        // trak/mdia/minf/stbl: the path is fixed, so the depth is too.
        std::vector<IsoBox> level{trak};
        // A track missing any box on the path is skipped, not reported.
        for (quint32 type : {kMdia, kMinf, kStbl}) {
            auto inner = IsoBox::children(moov, level.front());
            if (!inner)
                return damaged<std::monostate>(inner.error());
            const IsoBox* next = firstOf(inner.value(), type);
            if (!next) {
                level.clear();
                break;
            }
            level = {*next};
        }
        if (level.empty())
            continue;
        auto tables = IsoBox::children(moov, level.front());
        if (!tables)
            return damaged<std::monostate>(tables.error());
        for (const auto& table : tables.value()) {
            if (table.type != kStco && table.type != kCo64)
                continue;
            const qint64 width = table.type == kStco ? 4 : 8;
            // The table payload is four bytes of version and flags, a four-byte entry count, then
            // the entries; hence the 8.
            if (table.payloadSize() < 8)
                return damaged<std::monostate>(QStringLiteral("a chunk table is cut short"));
            const qint64 count = readU32(moov, table.payloadOffset() + 4);
            // The count is at most 2^32 - 1 and the width at most 8, so the product fits in qint64
            // without overflow.
            if (count * width > table.payloadSize() - 8)
                return damaged<std::monostate>(QStringLiteral("a chunk table is cut short"));
            char* entry = moov.data() + table.payloadOffset() + 8;
            for (qint64 i = 0; i < count; ++i, entry += width) {
                if (width == 4) {
                    const qint64 offset = qFromBigEndian<quint32>(entry);
                    // Only offsets at or after the old end of the movie box move. Example: a box
                    // ending at 1032 that grew by 200 turns a chunk at 2000 into 2200 and leaves
                    // one at 24 as it is.
                    if (offset < from)
                        continue;
                    // A 32-bit table cannot point past 2^32 - 1, so the write is refused instead
                    // of the offset wrapping.
                    if (offset + delta > std::numeric_limits<quint32>::max())
                        return MediaStatus::failure(
                            QStringLiteral("The movie is too large to add metadata to."));
                    qToBigEndian<quint32>(quint32(offset + delta), entry);
                } else {
                    const quint64 offset = qFromBigEndian<quint64>(entry);
                    if (offset >= quint64(from))
                        qToBigEndian<quint64>(offset + delta, entry);
                }
            }
        }
    }
    return mediaSuccess();
}

// Copies file[from, to) to `out` in pieces, so a long recording never sits in memory whole.
bool copyRange(QFile& in, QIODevice& out, qint64 from, qint64 to)
{
    // Pieces of 1 MiB bound memory use; a read that returns nothing before `to` stops the copy
    // with a failure instead of looping.
    constexpr qint64 kPiece = 1 << 20;
    if (!in.seek(from))
        return false;
    for (qint64 at = from; at < to;) {
        const QByteArray piece = in.read(std::min(kPiece, to - at));
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return false;
        at += piece.size();
    }
    return true;
}

MediaResult<qint64> integerEntry(const Value::Map& map, const char* key, bool required)
{
    const auto it = map.find(QString::fromLatin1(key));
    // A missing or nil entry fails only when required; otherwise it reads as 0.
    if (it == map.end() || it->second.isNil()) {
        if (required)
            return MediaResult<qint64>::failure(
                QStringLiteral("The movie's pixel density has no \"%1\".").arg(key));
        return MediaResult<qint64>::success(0);
    }
    const Value& v = it->second;
    const double number = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    // Required entries must be at least 1, optional ones at least 0, and none above kMaxPoints.
    // Example: 1920.7 gives 1920; 0.5 for a required entry truncates to 0 and is refused.
    const qint64 lowest = required ? 1 : 0;
    // Read as an integer, the way a number's integer value truncates.
    if (!v.isNumber() || !std::isfinite(number) || std::trunc(number) < double(lowest) ||
        std::trunc(number) > double(PixelDensityMetadata::kMaxPoints))
        return MediaResult<qint64>::failure(
            QStringLiteral("The movie's pixel density has an unusable \"%1\".").arg(key));
    return MediaResult<qint64>::success(qint64(std::trunc(number)));
}

} // namespace

MediaStatus PixelDensityMetadata::write(const QString& path, const PixelDensity& density)
{
    return writeItem(path, encode(density));
}

// The movie box is rebuilt in memory and its chunk offsets moved, then the file is written anew
// through QSaveFile: the bytes before the old box, the new box, the bytes after it; commit
// replaces the file only when every write succeeded.
MediaStatus PixelDensityMetadata::writeItem(const QString& path, const QByteArray& value)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return MediaStatus::failure(
            QStringLiteral("The movie %1 cannot be opened: %2.").arg(path, in.errorString()));
    auto movie = loadMovieBox(in, true);
    if (!movie)
        return movie.forward<std::monostate>();
    // ISO files (not of the QuickTime brand) get a new metadata box in the full-box form.
    auto rebuilt = rebuild(movie.value().bytes, movie.value().box, value, !movie.value().quickTime);
    if (!rebuilt)
        return rebuilt.forward<std::monostate>();
    QByteArray moov = rebuilt.value();
    const IsoBox& old = movie.value().inFile;
    const qint64 delta = moov.size() - old.size;
    // Offsets at or after the old end point into data that follows the box and moves by `delta`;
    // data ahead of it keeps its place.
    if (auto shifted = shiftChunkOffsets(moov, old.end(), delta); !shifted)
        return shifted;

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return MediaStatus::failure(
            QStringLiteral("The movie %1 cannot be written: %2.").arg(path, out.errorString()));
    // QSaveFile writes to a separate temporary file, so `in` still reads the original while the
    // copy is made.
    if (!copyRange(in, out, 0, old.offset) || out.write(moov) != moov.size() ||
        !copyRange(in, out, old.end(), in.size()) || !out.commit())
        return MediaStatus::failure(
            QStringLiteral("The movie %1 cannot be written: %2.").arg(path, out.errorString()));
    return mediaSuccess();
}

MediaResult<std::optional<QByteArray>> PixelDensityMetadata::readItem(const QString& path,
                                                                      Level level)
{
    using Result = MediaResult<std::optional<QByteArray>>;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(
            QStringLiteral("The movie %1 cannot be opened: %2.").arg(path, file.errorString()));
    auto movie = loadMovieBox(file, false);
    if (!movie)
        return movie.forward<std::optional<QByteArray>>();
    const QByteArray& data = movie.value().bytes;
    IsoBox container = movie.value().box;
    // At track level the first 'trak' is read; a movie without one has no item rather than an
    // error.
    if (level == Level::Track) {
        auto tracks = IsoBox::children(data, container);
        if (!tracks)
            return damaged<std::optional<QByteArray>>(tracks.error());
        const IsoBox* track = firstOf(tracks.value(), kTrak);
        if (!track)
            return Result::success(std::nullopt);
        container = *track;
    }
    auto children = IsoBox::children(data, container);
    if (!children)
        return damaged<std::optional<QByteArray>>(children.error());
    const IsoBox* metaBox = firstOf(children.value(), kMeta);
    // No metadata box, or no item in it, means the density was never written: nullopt, not a
    // failure.
    if (!metaBox)
        return Result::success(std::nullopt);
    auto meta = QuickTimeMetaBox::parse(data, *metaBox);
    if (!meta)
        return damaged<std::optional<QByteArray>>(meta.error());
    auto item = meta.value().value(kKey);
    if (!item)
        return damaged<std::optional<QByteArray>>(item.error());
    if (!item.value())
        return Result::success(std::nullopt);
    // An item under our key with another data type counts as damage rather than being ignored.
    if (item.value()->dataType != kDataType)
        return damaged<std::optional<QByteArray>>(
            QStringLiteral("the pixel-density item has the data type %1")
                .arg(item.value()->dataType));
    return Result::success(item.value()->bytes);
}

MediaResult<std::optional<PixelDensity>> PixelDensityMetadata::read(const QString& path,
                                                                    Level level)
{
    using Result = MediaResult<std::optional<PixelDensity>>;
    auto item = readItem(path, level);
    if (!item)
        return item.forward<std::optional<PixelDensity>>();
    if (!item.value())
        return Result::success(std::nullopt);
    auto density = decode(*item.value());
    if (!density)
        return density.forward<std::optional<PixelDensity>>();
    return Result::success(density.value());
}

QByteArray PixelDensityMetadata::encode(const PixelDensity& density)
{
    // The keys match those decode reads; all four are written, the pixel fields as 0 when unknown.
    const Value::Map map{{"widthPoints", density.widthPoints},
                         {"heightPoints", density.heightPoints},
                         {"widthPixels", density.widthPixels},
                         {"heightPixels", density.heightPixels}};
    // Integers are always storable.
    return PropertyList::writeBinary(map).value_or(QByteArray());
}

MediaResult<PixelDensity> PixelDensityMetadata::decode(const QByteArray& value)
{
    using Result = MediaResult<PixelDensity>;
    const auto plist = PropertyList::readMap(value);
    if (!plist.map)
        return Result::failure(
            QStringLiteral("The movie's pixel density cannot be read: %1.").arg(plist.error));
    const Value::Map& map = *plist.map;
    PixelDensity density;
    const std::pair<const char*, qint64*> entries[] = {
        {"widthPoints", &density.widthPoints},
        {"heightPoints", &density.heightPoints},
        {"widthPixels", &density.widthPixels},
        {"heightPixels", &density.heightPixels},
    };
    for (const auto& [key, field] : entries) {
        // Only the point sizes are required; pixel sizes may be absent, reading as 0.
        const bool required = field == &density.widthPoints || field == &density.heightPoints;
        auto number = integerEntry(map, key, required);
        // The first unusable entry stops decoding with its message.
        if (!number)
            return number.forward<PixelDensity>();
        *field = number.value();
    }
    return Result::success(density);
}

} // namespace scrivlet
