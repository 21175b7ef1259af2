// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/media/QuickTimeMetaBox.h"

#include <QtEndian>

namespace scrivlet {

namespace {

// The four box types this file reads and writes, as big-endian four-character codes.
constexpr quint32 kMeta = IsoBox::fourCC("meta");
constexpr quint32 kHdlr = IsoBox::fourCC("hdlr");
constexpr quint32 kKeys = IsoBox::fourCC("keys");
constexpr quint32 kIlst = IsoBox::fourCC("ilst");
constexpr quint32 kData = IsoBox::fourCC("data");

using Keys = std::vector<std::pair<quint32, QByteArray>>;

QByteArray bigEndian(quint32 v)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian<quint32>(v, out.data());
    return out;
}

// The caller must have checked that four bytes exist at `at`; nothing here checks the bounds.
quint32 readU32(const QByteArray& data, qint64 at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

// The 'keys' payload is four bytes of version and flags, a four-byte count, then `count` entries,
// each a four-byte size, a four-byte key space and a name of size - 8 bytes. For example, the
// 32-byte pixel-density key has an entry size of 40. The count is checked against kMaxKeys before
// the loop, so a huge count fails at once instead of looping.
MediaResult<Keys> parseKeys(const QByteArray& data, const IsoBox& box)
{
    if (box.payloadSize() < 8)
        return MediaResult<Keys>::failure(QStringLiteral("the key list is cut short"));
    const quint32 count = readU32(data, box.payloadOffset() + 4);
    if (count > QuickTimeMetaBox::kMaxKeys)
        return MediaResult<Keys>::failure(QStringLiteral("the key list is too long"));
    Keys keys;
    qint64 at = box.payloadOffset() + 8;
    for (quint32 i = 0; i < count; ++i) {
        // Room is needed for an entry's size and key space before either is read.
        if (box.end() - at < 8)
            return MediaResult<Keys>::failure(QStringLiteral("the key list is cut short"));
        const quint32 size = readU32(data, at);
        // A size below 8 could not hold its own header, and a size past the box's end would read
        // beyond it. Either case fails the whole list.
        if (size < 8 || size > box.end() - at)
            return MediaResult<Keys>::failure(QStringLiteral("a key has an impossible size"));
        keys.emplace_back(readU32(data, at + 4), data.mid(at + 8, size - 8));
        at += size;
    }
    return MediaResult<Keys>::success(std::move(keys));
}

} // namespace

QuickTimeMetaBox QuickTimeMetaBox::makeEmpty(bool fullBox)
{
    QuickTimeMetaBox meta;
    meta.fullBox = fullBox;
    meta.handler = kMdta;
    // Version and flags, pre-defined, handler type, three reserved words, an empty name.
    QByteArray payload = bigEndian(0) + bigEndian(0) + bigEndian(kMdta) + QByteArray(12, '\0');
    payload.append('\0');
    meta.hdlr = IsoBox::make(kHdlr, payload);
    return meta;
}

MediaResult<QuickTimeMetaBox> QuickTimeMetaBox::parse(const QByteArray& data, const IsoBox& box)
{
    using Result = MediaResult<QuickTimeMetaBox>;
    QuickTimeMetaBox meta;
    // A child box never has the size 0 here, so four zero bytes can only be the version and
    // flags of the ISO form.
    meta.fullBox = box.payloadSize() >= 4 && readU32(data, box.payloadOffset()) == 0;
    // In the full-box form the children start after the four bytes of version and flags.
    auto children = IsoBox::children(data, box, meta.fullBox ? 4 : 0);
    if (!children)
        return children.forward<QuickTimeMetaBox>();
    for (const auto& child : children.value()) {
        // Only the first 'hdlr', 'keys' and 'ilst' are taken apart. A repeated one falls through
        // to `others` and is kept byte for byte.
        if (child.type == kHdlr && meta.hdlr.isEmpty()) {
            meta.hdlr = child.bytes(data);
            // The handler type follows the four bytes of version and flags and four pre-defined
            // bytes, so it is read at payload offset 8.
            if (child.payloadSize() >= 12)
                meta.handler = readU32(data, child.payloadOffset() + 8);
        } else if (child.type == kKeys && meta.keys.empty()) {
            auto keys = parseKeys(data, child);
            if (!keys)
                return keys.forward<QuickTimeMetaBox>();
            meta.keys = std::move(keys.value());
        } else if (child.type == kIlst && meta.items.empty()) {
            // The type of each 'ilst' child is the 1-based index of its key, not a four-character
            // code. The whole child box is kept.
            auto items = IsoBox::children(data, child);
            if (!items)
                return items.forward<QuickTimeMetaBox>();
            for (const auto& item : items.value())
                meta.items.emplace_back(item.type, item.bytes(data));
        } else {
            meta.others.push_back(child.bytes(data));
        }
    }
    return Result::success(std::move(meta));
}

quint32 QuickTimeMetaBox::indexOf(quint32 space, const QByteArray& name) const
{
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].first == space && keys[i].second == name)
            return quint32(i + 1);
    return 0;
}

MediaResult<std::optional<QuickTimeMetaBox::Value>>
QuickTimeMetaBox::value(const QByteArray& name) const
{
    using Result = MediaResult<std::optional<Value>>;
    const quint32 index = indexOf(kMdta, name);
    // Under a handler other than 'mdta' the key indices are not looked up, and the key counts as
    // absent.
    if (handler != kMdta || index == 0)
        return Result::success(std::nullopt);
    // Only the first item with the key's index is read; later ones with the same index are
    // ignored.
    for (const auto& [itemIndex, itemBytes] : items) {
        if (itemIndex != index)
            continue;
        // The item is parsed as a buffer of its own, from offset 0, and must hold exactly one box.
        auto item = IsoBox::parse(itemBytes, 0, itemBytes.size());
        if (!item || item.value().size() != 1)
            return Result::failure(QStringLiteral("an item is damaged"));
        auto values = IsoBox::children(itemBytes, item.value().front());
        if (!values)
            return values.forward<std::optional<Value>>();
        // The first 'data' child gives the value; the item's other children are skipped.
        for (const auto& box : values.value()) {
            if (box.type != kData)
                continue;
            // Type indicator (its first byte the type set, 0 for the well-known types), locale
            // indicator, then the value.
            if (box.payloadSize() < 8)
                return Result::failure(QStringLiteral("an item's value is cut short"));
            return Result::success(
                Value{readU32(itemBytes, box.payloadOffset()),
                      itemBytes.mid(box.payloadOffset() + 8, box.payloadSize() - 8)});
        }
        // A matching item without a 'data' box is an error, not an absent value.
        return Result::failure(QStringLiteral("an item has no value"));
    }
    return Result::success(std::nullopt);
}

MediaStatus QuickTimeMetaBox::setValue(const QByteArray& name, const Value& value)
{
    quint32 index = indexOf(kMdta, name);
    if (index == 0) {
        if (keys.size() >= kMaxKeys)
            return MediaStatus::failure(QStringLiteral("the key list is too long"));
        // A new key is appended, so the indices of the existing keys, and the items that refer to
        // them, stay valid.
        keys.emplace_back(kMdta, name);
        index = quint32(keys.size());
    }
    // Every item with this index is removed and the new one goes to the end of `items`, so this
    // key's item can move in the list.
    std::erase_if(items, [&](const auto& item) { return item.first == index; });
    // Locale indicator 0: any country, any language.
    const QByteArray data =
        IsoBox::make(kData, bigEndian(value.dataType) + bigEndian(0) + value.bytes);
    items.emplace_back(index, IsoBox::make(index, data));
    return mediaSuccess();
}

QByteArray QuickTimeMetaBox::serialize() const
{
    // Version and flags of 0, then the count, then the entries in the format parseKeys reads.
    QByteArray keyList = bigEndian(0) + bigEndian(quint32(keys.size()));
    for (const auto& [space, name] : keys)
        keyList += bigEndian(quint32(name.size() + 8)) + bigEndian(space) + name;
    QByteArray itemList;
    for (const auto& item : items)
        itemList += item.second;
    QByteArray payload = fullBox ? bigEndian(0) : QByteArray();
    // The children are written as handler, keys, item list, then the others. Any other children
    // are moved after 'ilst' wherever they stood, and 'keys' and 'ilst' are written even when
    // empty.
    payload += hdlr + IsoBox::make(kKeys, keyList) + IsoBox::make(kIlst, itemList);
    for (const auto& other : others)
        payload += other;
    return IsoBox::make(kMeta, payload);
}

} // namespace scrivlet
