// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/KeyedUnarchiver.h"

#include "platform/formats/archive/ArchiveFormat.h"
#include "platform/formats/plist/PlistNodes.h"
#include "platform/formats/plist/PropertyListGuard.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>

namespace scrivlet {

namespace AF = ArchiveFormat;

namespace {

// Compares the UTF-8 bytes together with their length, so a stored string that only starts with
// `expected` does not match, and a node that is not a string never matches.
bool stringEquals(plist_t node, const QString& expected)
{
    if (!PlistNodes::isType(node, PLIST_STRING))
        return false;
    uint64_t length = 0;
    const char* p = plist_get_string_ptr(node, &length);
    const QByteArray want = expected.toUtf8();
    return p && length == uint64_t(want.size()) && std::memcmp(p, want.constData(), length) == 0;
}

} // namespace

// Lets m_root free the whole parsed tree; every node a decoder holds points into that tree.
void KeyedUnarchiver::Free::operator()(void* p) const
{
    plist_free(p);
}

KeyedUnarchiver::OpenResult KeyedUnarchiver::open(const QByteArray& bytes)
{
    // The guard checks the raw bytes against listLimits() before anything is parsed.
    if (QString refusal = PropertyListGuard::check(bytes, listLimits()); !refusal.isEmpty())
        return {nullptr, refusal};
    plist_t raw = nullptr;
    // The binary magic prefix picks the parser; anything else is tried as XML. A parse failure
    // leaves `raw` null.
    if (bytes.startsWith("bplist"))
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &raw);
    std::unique_ptr<KeyedUnarchiver> archive(new KeyedUnarchiver);
    // The archive owns the tree from this point, so every early return below frees it.
    archive->m_root.reset(raw);
    if (!raw)
        return {nullptr, QStringLiteral("it is not a property list")};
    if (QString error = archive->checkHeader(); !error.isEmpty())
        return {nullptr, error};
    if (QString error = archive->checkGraph(); !error.isEmpty())
        return {nullptr, error};
    // The budget grows with the object count plus a fixed 1024, and it is set only after the
    // header and graph checks have passed.
    archive->m_lookupsLeft = kLookupsPerObject * archive->m_count + 1024;
    return {std::move(archive), {}};
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

QString KeyedUnarchiver::checkHeader()
{
    const QString notArchive = QStringLiteral("it is not a keyed archive");
    plist_t root = m_root.get();
    if (plist_get_node_type(root) != PLIST_DICT)
        return notArchive;
    if (!stringEquals(plist_dict_get_item(root, AF::kArchiverKey.toUtf8().constData()),
                      AF::kArchiverName))
        return notArchive;
    const plist_t version = plist_dict_get_item(root, AF::kVersionKey.toUtf8().constData());
    uint64_t v = 0;
    if (version && plist_get_node_type(version) == PLIST_UINT)
        plist_get_uint_val(version, &v);
    // A missing or non-integer version leaves `v` at 0, and the comparison decides.
    if (v != uint64_t(AF::kVersion))
        return QStringLiteral("it is a keyed archive of an unknown version");
    m_top = plist_dict_get_item(root, AF::kTopKey.toUtf8().constData());
    m_objects = plist_dict_get_item(root, AF::kObjectsKey.toUtf8().constData());
    if (!m_top || plist_get_node_type(m_top) != PLIST_DICT || !m_objects ||
        plist_get_node_type(m_objects) != PLIST_ARRAY)
        return QStringLiteral("the keyed archive has no top or no objects");
    // The items are cached once, so object() finds a UID by index in constant time.
    m_items = PlistNodes::arrayItems(m_objects);
    m_count = m_items.size();
    if (m_count == 0)
        return QStringLiteral("the keyed archive has no objects");
    if (m_count > kMaxObjects)
        return QStringLiteral("the keyed archive has more than %1 objects").arg(kMaxObjects);
    return {};
}

namespace {

// The references held by one object, found in its dictionary and any plain arrays or
// dictionaries inside it (the list guard has bounded how deep those go).
void collectReferences(plist_t node, std::vector<quint64>& out)
{
    // A UID is a leaf. UIDs inside plain arrays or dictionaries nested in the object count as the
    // object's own references, so they are checked too.
    if (const auto uid = PlistNodes::uidOf(node)) {
        out.push_back(*uid);
        return;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        for (plist_t item : PlistNodes::arrayItems(node))
            collectReferences(item, out);
        break;
    }
    case PLIST_DICT: {
        for (const auto& entry : PlistNodes::dictItems(node))
            collectReferences(entry.value, out);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Follows every reference reachable from "$top" once (depth first, without recursion): each
// must point at an object, no object may be reached again while it is still open (a cycle), and
// no path may be longer than the nesting limit.
QString KeyedUnarchiver::checkGraph()
{
    // kOpen marks objects on the current path, and kDone marks finished ones, so an object shared
    // by many owners is scanned only once.
    enum : quint8 { kNew, kOpen, kDone };
    struct Frame {
        quint64 index;
        std::vector<quint64> refs;
        size_t next = 0;
    };
    std::vector<quint8> state(size_t(m_count), kNew);
    std::vector<Frame> path;

    const auto missing = [](quint64 from, quint64 to) {
        const QString owner =
            from == 0 ? QStringLiteral("the archive's top") : QStringLiteral("object %1").arg(from);
        return QStringLiteral("%1 refers to object %2, which does not exist").arg(owner).arg(to);
    };
    // Opens `index`, reached from `from`; an error, or empty.
    const auto enter = [&](quint64 from, quint64 index) -> QString {
        if (index >= m_count)
            return missing(from, index);
        // Index 0 is the null object; it is accepted and never entered.
        if (index == 0 || state[size_t(index)] == kDone)
            return {};
        if (state[size_t(index)] == kOpen)
            return QStringLiteral("object %1 contains itself").arg(index);
        // `path` holds the open objects, so entering one more when kMaxNesting are already open
        // fails.
        if (path.size() + 1 > size_t(AF::kMaxNesting))
            return QStringLiteral("its objects nest deeper than %1 levels").arg(AF::kMaxNesting);
        Frame f{index, {}, 0};
        collectReferences(m_items[size_t(index)], f.refs);
        state[size_t(index)] = kOpen;
        path.push_back(std::move(f));
        return {};
    };

    std::vector<quint64> roots;
    collectReferences(m_top, roots);
    for (const quint64 root : roots) {
        if (QString error = enter(0, root); !error.isEmpty())
            return error;
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.next == top.refs.size()) {
                state[size_t(top.index)] = kDone;
                path.pop_back();
                continue;
            }
            // `next` is advanced before enter(), because enter() may push onto `path` and leave
            // `top` dangling; the loop then reads path.back() again.
            const quint64 child = top.refs[top.next++];
            if (QString error = enter(top.index, child); !error.isEmpty())
                return error;
        }
    }
    return {};
}

bool KeyedUnarchiver::fail(const QString& reason)
{
    // Only the first reason is kept. Returning false lets callers write `return fail(...)`.
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

bool KeyedUnarchiver::spend()
{
    if (failed())
        return false;
    if (m_lookupsLeft == 0)
        return fail(QStringLiteral("the archive refers to its objects too many times"));
    --m_lookupsLeft;
    return true;
}

void* KeyedUnarchiver::object(quint64 uid) const
{
    // UID 0 (the null object) and out-of-range UIDs give nullptr.
    if (uid == 0 || uid >= m_count)
        return nullptr;
    return m_items[size_t(uid)];
}

KeyedDecoder KeyedUnarchiver::top()
{
    // Index 0 with an empty class name, so where() names "the archive's top" in messages.
    return KeyedDecoder(this, m_top, 0, QString());
}

std::optional<KeyedDecoder> KeyedUnarchiver::decodeRootObject(const QStringList& allowed)
{
    // The usual single-root archive keeps its object under the root key of "$top".
    return top().decodeObject(AF::kRootKey, allowed);
}

std::optional<KeyedDecoder> KeyedUnarchiver::decodeRootObjectOfAnyClass()
{
    return top().decodeObjectOfAnyClass(AF::kRootKey);
}

std::optional<std::vector<KeyedDecoder>>
KeyedUnarchiver::decodeRootObjects(const QStringList& allowed, qsizetype maxCount)
{
    return top().decodeObjects(AF::kRootKey, allowed, maxCount);
}

} // namespace scrivlet
