// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlistMutator.h"

#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/plist/PlistNodes.h"
#include "platform/formats/plist/PlistPtr.h"
#include "platform/formats/plist/PropertyListGuard.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// libFuzzer's own byte mutator, used by mutateInput whenever the structural change is not made or
// does not fit.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace scrivlet::fuzz::PlistMutator {

namespace {

// A place in the list: the container holding a node, and where in it.
struct Slot {
    // The dictionary or array that holds `node`; replace and change look at its type to decide
    // whether `key` or `index` names the place.
    plist_t parent = nullptr;
    std::string key;    // in a dictionary
    uint32_t index = 0; // in an array
    plist_t node = nullptr;
};

// Keys a change may add: the ones our readers look for.
const char* const kKeys[] = {
    "root",
    "NS.objects",
    "NS.special",
    "NS.pointval",
    "NS.string",
    "NS.data",
    "$class",
    "color",
    "size",
    "hasShadow",
    "handles",
    "isInverted",
    "points",
    "fontName",
    "fontSize",
    "isItalic",
    "isBold",
    "hasOutline",
    "contents",
    "hasUserSpecifiedWidth",
    "textContainerWidth",
    "image",
    "scale",
    "PPI",
    "NSReps",
    "NSSize",
    "NSTIFFRepresentation",
    "graphics",
    "export",
    "inputType",
    "version",
    "kExportFilenameKey",
    "kExportFileTypeKey",
};

// Walks depth first and records a slot for each child before descending into it, so the root
// itself is never a slot; a root that is a scalar or an empty container yields no slots at all.
void collect(plist_t node, std::vector<Slot>& out)
{
    switch (plist_get_node_type(node)) {
    case PLIST_ARRAY: {
        uint32_t index = 0;
        for (plist_t item : PlistNodes::arrayItems(node)) {
            out.push_back({node, {}, index++, item});
            collect(item, out);
        }
        break;
    }
    case PLIST_DICT:
        for (const auto& entry : PlistNodes::dictItems(node)) {
            // The key is kept as a std::string because the libplist calls that later remove or set
            // it take a C string.
            out.push_back({node, entry.key.toStdString(), 0, entry.value});
            collect(entry.value, out);
        }
        break;
    default:
        break;
    }
}

// A value of the kind readers trip over: limits of each kind, texts that look like points or
// class names, references to the first objects.
plist_t interestingValue(std::minstd_rand& rng)
{
    // The case chosen below by rng() % 8 picks the kind of value; cases 6 and 7 give empty
    // containers, which readers expecting content must refuse.
    static const double reals[] = {0.0,
                                   -0.0,
                                   1e-300,
                                   0.001,
                                   0.5,
                                   72,
                                   100,
                                   10000.5,
                                   1e6 + 0.5,
                                   1e300,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    static const uint64_t integers[] = {
        0, 1, 2, 5, 7, 8, 9, 100, 100000, 0x7fffffff, 0xffffffffffffffffULL, 0x8000000000000000ULL};
    static const char* const strings[] = {
        "",    "{0.001, 0.001}", "{1e6, -1e6}", "{1e300, 1}", "{nan, 1}", "{1, 2", "Text",
        "Pen", "NSMutableArray", "NSImage",     "public.png", "a/../b"};
    switch (rng() % 8) {
    case 0:
        return plist_new_real(reals[rng() % std::size(reals)]);
    case 1:
        return plist_new_uint(integers[rng() % std::size(integers)]);
    case 2:
        return plist_new_string(strings[rng() % std::size(strings)]);
    case 3:
        return plist_new_bool(uint8_t(rng() % 2));
    case 4:
        // UIDs 0 to 15 point at the first entries of a keyed archive's object list, whatever they
        // happen to be.
        return plist_new_uid(rng() % 16);
    case 5:
        // Only the eight-byte PNG signature with no chunks after it.
        return plist_new_data("\x89PNG\r\n\x1a\n", 8);
    case 6:
        return plist_new_array();
    default:
        return plist_new_dict();
    }
}

// Dictionary slots are replaced by key and array slots by index; `value` goes into the container
// in place of the node the slot named.
void replace(const Slot& slot, plist_t value)
{
    if (plist_get_node_type(slot.parent) == PLIST_DICT)
        plist_dict_set_item(slot.parent, slot.key.c_str(), value);
    else
        plist_array_set_item(slot.parent, value, slot.index);
}

// Declared ahead because mutateNested and mutateList call each other.
std::optional<QByteArray> mutateList(const QByteArray& bytes, std::minstd_rand& rng, int depth);

// The keyed archive a document holds as data, changed inside; false when it is none.
bool mutateNested(const Slot& slot, std::minstd_rand& rng, int depth)
{
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(slot.node, &data, &length);
    const PlistBuffer<char> owned(data);
    const QByteArray inner(data, qsizetype(length));
    // Depth 0 is the outer list, so only archives held directly inside it are opened; an archive
    // inside an archive is changed as plain data. Returning false lets change fall through to an
    // ordinary change of this slot.
    if (depth > 0 || !inner.startsWith("bplist00"))
        return false;
    const std::optional<QByteArray> changed = mutateList(inner, rng, depth + 1);
    if (!changed)
        return false;
    // The old data node is discarded here, so `slot.node` must not be used after this line.
    replace(slot, plist_new_data(changed->constData(), uint64_t(changed->size())));
    return true;
}

void change(const std::vector<Slot>& places, std::minstd_rand& rng, int depth)
{
    // One slot out of all collected places, anywhere in the tree.
    const Slot& slot = places[rng() % places.size()];
    // A data node is opened as a nested archive three times in four; if it is not one, the same
    // slot receives an ordinary change instead.
    if (plist_get_node_type(slot.node) == PLIST_DATA && rng() % 4 != 0 &&
        mutateNested(slot, rng, depth))
        return;
    const bool inDict = plist_get_node_type(slot.parent) == PLIST_DICT;
    // Five outcomes: removal, replacement, copy, and two for additions, so additions come up twice
    // as often as each of the others.
    switch (rng() % 5) {
    case 0: // a key or an entry goes
        if (inDict)
            plist_dict_remove_item(slot.parent, slot.key.c_str());
        else
            plist_array_remove_item(slot.parent, slot.index);
        break;
    case 1: // another value where this one was
        replace(slot, interestingValue(rng));
        break;
    case 2: // a copy of another node where this one was (a wrong kind, or a loop)
        // The copy is deep, so copying an ancestor into one of its descendants produces a larger
        // tree rather than a real cycle.
        replace(slot, plist_copy(places[rng() % places.size()].node));
        break;
    default: // a key we read, or one entry more
        // A key that is already present has its value overwritten instead of gaining a second
        // entry.
        if (inDict)
            plist_dict_set_item(slot.parent, kKeys[rng() % std::size(kKeys)],
                                rng() % 2 ? interestingValue(rng)
                                          : plist_copy(places[rng() % places.size()].node));
        else
            plist_array_insert_item(slot.parent, plist_copy(slot.node), slot.index);
        break;
    }
}

std::optional<QByteArray> mutateList(const QByteArray& bytes, std::minstd_rand& rng, int depth)
{
    // libplist parses only what our readers would let it parse.
    const PropertyListGuard::Limits limits{
        KeyedUnarchiver::kMaxBytes, KeyedUnarchiver::kMaxListDepth,
        KeyedUnarchiver::kMaxExpandedBytes, KeyedUnarchiver::kNodeCost};
    // Lists the guard refuses come back as nullopt, and mutateInput then falls back to libFuzzer's
    // mutation.
    if (!bytes.startsWith("bplist00") || !PropertyListGuard::check(bytes, limits).isEmpty())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &raw);
    const PlistPtr root(raw);
    if (!root)
        return std::nullopt;
    std::vector<Slot> places;
    collect(root.get(), places);
    if (places.empty())
        return std::nullopt;
    // Only one change is made per call, since a removal or replacement frees nodes that other
    // slots still point into.
    change(places, rng, depth);
    char* out = nullptr;
    uint32_t length = 0;
    // The whole tree is serialised again, so the output's layout can differ from the input's even
    // where the values are unchanged.
    plist_to_bin(root.get(), &out, &length);
    const PlistBuffer<char> owned(out);
    if (!out)
        return std::nullopt;
    return QByteArray(out, qsizetype(length));
}

} // namespace

std::optional<QByteArray> mutate(const QByteArray& bytes, unsigned seed)
{
    // The change depends only on `seed`, so a given input and seed always reproduce the same
    // mutation.
    std::minstd_rand rng(seed);
    return mutateList(bytes, rng, 0);
}

size_t mutateInput(uint8_t* data, size_t size, size_t maxSize, unsigned seed, size_t prefix)
{
    // One seed in three makes a structural change, and seed / 3 drives its choices; for example,
    // seed 9 mutates the list with generator seed 3. Requiring size > prefix keeps the list part
    // from being empty.
    if (seed % 3 == 0 && size > prefix) {
        const QByteArray list(reinterpret_cast<const char*>(data) + prefix,
                              qsizetype(size - prefix));
        const std::optional<QByteArray> changed = mutate(list, seed / 3);
        // If the changed list would not fit within maxSize, `data` has not been touched and
        // libFuzzer mutates the unchanged input instead.
        if (changed && prefix + size_t(changed->size()) <= maxSize) {
            std::memcpy(data + prefix, changed->constData(), size_t(changed->size()));
            return prefix + size_t(changed->size());
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

} // namespace scrivlet::fuzz::PlistMutator
