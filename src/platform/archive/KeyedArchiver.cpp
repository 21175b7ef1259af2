// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/archive/KeyedArchiver.h"

#include "platform/archive/ArchiveFormat.h"
#include "platform/archive/KeyedEncodable.h"
#include "platform/archive/PointText.h"
#include "platform/plist/PlistPtr.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace AF = ArchiveFormat;

namespace {

// Each pairs a class name with the classes above it; classUid writes the names of cls.chain() as
// the description's class list.
const ArchiveClass kValueClass{AF::kNSValue, {AF::kNSObject}};
const ArchiveClass kArrayClass{AF::kNSArray, {AF::kNSObject}};
const ArchiveClass kMutableArrayClass{AF::kNSMutableArray, {AF::kNSArray, AF::kNSObject}};

// Keys and strings reach libplist as UTF-8 C strings, which a NUL would cut short, so a text
// holding one is refused rather than written truncated.
bool hasNul(const QString& s)
{
    return s.contains(QChar(0));
}

// Decrements a nesting counter when a container is done, whichever way it ends.
class NestingScope {
public:
    // Only decrements: the matching increment is enterNesting's, so a scope is made only after
    // enterNesting has returned true.
    explicit NestingScope(int& nesting) : m_nesting(nesting) {}
    ~NestingScope() { --m_nesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& m_nesting;
};

} // namespace

// Index 0 of the objects holds the null marker, so every encoded object gets a uid of 1 or more.
// The top dictionary is the first scope, so keys given outside any object land in the archive's
// top.
KeyedArchiver::KeyedArchiver() : m_top(plist_new_dict())
{
    m_objects.push_back(plist_new_string(AF::kNull.toUtf8().constData()));
    m_scopes.push_back(m_top);
}

// After finish() has handed them to its root, m_objects is empty and m_top null; otherwise the
// nodes still belong to this archiver and are freed here.
KeyedArchiver::~KeyedArchiver()
{
    for (void* node : m_objects)
        plist_free(node);
    plist_free(m_top);
}

// Keeps only the first reason, since later failures usually follow from it. Returns false so that
// a check can end with `return fail(...)`.
bool KeyedArchiver::fail(const QString& reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

// The finished check comes first, so an encode after finish() is reported even when nothing else
// failed. A duplicate is checked only in the current scope: two objects may each have a key "x".
bool KeyedArchiver::canSet(const QString& key)
{
    if (m_finished)
        return fail(QStringLiteral("the archive was already finished"));
    if (failed())
        return false;
    if (key.isEmpty() || key.startsWith(u'$') || hasNul(key))
        return fail(QStringLiteral("\"%1\" cannot be a key of an archive").arg(key));
    if (plist_dict_get_item(m_scopes.back(), key.toUtf8().constData()))
        return fail(QStringLiteral("the key \"%1\" is written twice").arg(key));
    return true;
}

// The dictionary takes ownership of `node`; canSet has already made sure the key is new there.
void KeyedArchiver::set(const QString& key, void* node)
{
    plist_dict_set_item(m_scopes.back(), key.toUtf8().constData(), node);
}

void KeyedArchiver::setReference(const QString& key, std::optional<Uid> uid)
{
    // The value may have failed after the key was checked; then nothing is written.
    if (uid && !failed())
        set(key, plist_new_uid(*uid));
}

// The uid is the node's index in m_objects: just after construction the first object added gets 1,
// the next 2.
KeyedArchiver::Uid KeyedArchiver::addObject(void* node)
{
    m_objects.push_back(node);
    return Uid(m_objects.size() - 1);
}

// One class description per class name, shared by all its objects.
KeyedArchiver::Uid KeyedArchiver::classUid(const ArchiveClass& cls)
{
    // Only the first object of a class adds its description. Since setClass runs after an object's
    // contents, the description's index follows them.
    if (const auto it = m_classes.find(cls.name); it != m_classes.end())
        return it->second;
    plist_t classes = plist_new_array();
    for (const QString& name : cls.chain())
        plist_array_append_item(classes, plist_new_string(name.toUtf8().constData()));
    plist_t description = plist_new_dict();
    plist_dict_set_item(description, AF::kClassNameKey.toUtf8().constData(),
                        plist_new_string(cls.name.toUtf8().constData()));
    plist_dict_set_item(description, AF::kClassesKey.toUtf8().constData(), classes);
    const Uid uid = addObject(description);
    m_classes.emplace(cls.name, uid);
    return uid;
}

// The class goes in last, so that (as with the format's usual writer) an object's index comes
// before its contents' and a class description follows its first object's contents.
void KeyedArchiver::setClass(void* dict, const ArchiveClass& cls)
{
    plist_dict_set_item(dict, AF::kClassKey.toUtf8().constData(), plist_new_uid(classUid(cls)));
}

// With kMaxWriterNesting at N, N nested containers are allowed and the (N+1)th fails without
// changing the counter.
bool KeyedArchiver::enterNesting()
{
    if (m_nesting + 1 > AF::kMaxWriterNesting)
        return fail(
            QStringLiteral("objects nest deeper than %1 levels").arg(AF::kMaxWriterNesting));
    ++m_nesting;
    return true;
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::stringUid(const QString& s)
{
    if (hasNul(s)) {
        fail(QStringLiteral("a string contains a NUL character"));
        return std::nullopt;
    }
    return addObject(plist_new_string(s.toUtf8().constData()));
}

// An integer is written with the plist integer kind and a double with the real kind; a NaN or
// infinity is refused.
std::optional<KeyedArchiver::Uid> KeyedArchiver::numberUid(const ArchiveArray::Number& n)
{
    if (const auto* i = std::get_if<qint64>(&n.value))
        return addObject(plist_new_uint(uint64_t(*i)));
    const double d = std::get<double>(n.value);
    if (!std::isfinite(d)) {
        fail(QStringLiteral("a number is not finite"));
        return std::nullopt;
    }
    return addObject(plist_new_real(d));
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::pointUid(Point p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        fail(QStringLiteral("a point is not finite"));
        return std::nullopt;
    }
    // The value is added before its text, so the value's uid is lower than the string's, matching
    // the order setClass keeps for objects.
    plist_t value = plist_new_dict();
    const Uid uid = addObject(value);
    plist_dict_set_item(value, AF::kValueKindKey.toUtf8().constData(),
                        plist_new_uint(AF::kPointValueKind));
    const auto text = stringUid(PointText::format(p));
    plist_dict_set_item(value, AF::kPointValueKey.toUtf8().constData(), plist_new_uid(*text));
    setClass(value, kValueClass);
    return uid;
}

// When an element fails, the dictionary stays in m_objects without its class; the error is already
// set, so finish() writes nothing.
std::optional<KeyedArchiver::Uid> KeyedArchiver::arrayUid(const ArchiveArray& array)
{
    if (!enterNesting())
        return std::nullopt;
    const NestingScope nesting(m_nesting);
    plist_t dict = plist_new_dict();
    const Uid uid = addObject(dict);
    plist_t refs = plist_new_array();
    plist_dict_set_item(dict, AF::kArrayObjectsKey.toUtf8().constData(), refs);
    for (const ArchiveArray::Element& element : array.elements()) {
        const auto ref = elementUid(element);
        if (!ref)
            return std::nullopt;
        plist_array_append_item(refs, plist_new_uid(*ref));
    }
    // The writer's two array classes differ only in the class chain written; the contents are the
    // same.
    const bool isMutable = array.arrayClass() == ArchiveArray::Class::MutableArray;
    setClass(dict, isMutable ? kMutableArrayClass : kArrayClass);
    return uid;
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::objectUid(const KeyedEncodable& object)
{
    // Only objects still being encoded are on m_encoding, so an object that contains itself is
    // refused, while one object placed twice side by side is simply written twice under two uids.
    if (std::find(m_encoding.begin(), m_encoding.end(), &object) != m_encoding.end()) {
        fail(QStringLiteral("a %1 contains itself").arg(object.archiveClass().name));
        return std::nullopt;
    }
    if (!enterNesting())
        return std::nullopt;
    const NestingScope nesting(m_nesting);
    plist_t dict = plist_new_dict();
    const Uid uid = addObject(dict);
    // Pushing the dictionary as the scope makes the keys the object encodes go into it; both
    // stacks are popped before the failure check so the archiver stays consistent whatever
    // encode() did.
    m_scopes.push_back(dict);
    m_encoding.push_back(&object);
    object.encode(*this);
    m_encoding.pop_back();
    m_scopes.pop_back();
    if (failed())
        return std::nullopt;
    setClass(dict, object.archiveClass());
    return uid;
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::elementUid(const ArchiveArray::Element& element)
{
    // The variant's alternatives are tried in turn; the last case is a shared array, handled by
    // arrayUid.
    if (const auto* s = std::get_if<QString>(&element))
        return stringUid(*s);
    if (const auto* d = std::get_if<QByteArray>(&element))
        return addObject(plist_new_data(d->constData(), uint64_t(d->size())));
    if (const auto* n = std::get_if<ArchiveArray::Number>(&element))
        return numberUid(*n);
    if (const auto* p = std::get_if<Point>(&element))
        return pointUid(*p);
    if (const auto* o = std::get_if<const KeyedEncodable*>(&element))
        return objectUid(**o);
    return arrayUid(*std::get<std::shared_ptr<const ArchiveArray>>(element));
}

// Booleans and integers are stored inline in the dictionary, unlike encodeNumber, which stores a
// separate number object and a reference to it.
void KeyedArchiver::encodeBool(const QString& key, bool value)
{
    if (canSet(key))
        set(key, plist_new_bool(value ? 1 : 0));
}

void KeyedArchiver::encodeInt(const QString& key, qint64 value)
{
    if (canSet(key))
        set(key, plist_new_uint(uint64_t(value)));
}

void KeyedArchiver::encodeDouble(const QString& key, double value)
{
    // The key is checked before the value, so a bad key is the reason reported even when the value
    // is not finite.
    if (!canSet(key))
        return;
    if (!std::isfinite(value)) {
        fail(QStringLiteral("\"%1\" is not a finite number").arg(key));
        return;
    }
    set(key, plist_new_real(value));
}

void KeyedArchiver::encodeFloat(const QString& key, float value)
{
    // Widened to double; the plist has a single real kind.
    encodeDouble(key, double(value));
}

void KeyedArchiver::encodeString(const QString& key, const QString& value)
{
    if (canSet(key))
        setReference(key, stringUid(value));
}

void KeyedArchiver::encodeData(const QString& key, const QByteArray& value)
{
    if (canSet(key))
        setReference(key, addObject(plist_new_data(value.constData(), uint64_t(value.size()))));
}

void KeyedArchiver::encodeNumber(const QString& key, qint64 value)
{
    if (canSet(key))
        setReference(key, numberUid({value}));
}

void KeyedArchiver::encodeNumber(const QString& key, double value)
{
    if (canSet(key))
        setReference(key, numberUid({value}));
}

void KeyedArchiver::encodePoint(const QString& key, Point value)
{
    if (canSet(key))
        setReference(key, pointUid(value));
}

// Each point becomes its own value object inside an immutable array, in the order given.
void KeyedArchiver::encodePoints(const QString& key, std::span<const Point> points)
{
    ArchiveArray array;
    for (const Point p : points)
        array.appendPoint(p);
    encodeArray(key, array);
}

void KeyedArchiver::encodeArray(const QString& key, const ArchiveArray& array)
{
    if (canSet(key))
        setReference(key, arrayUid(array));
}

void KeyedArchiver::encodeObject(const QString& key, const KeyedEncodable& object)
{
    if (canSet(key))
        setReference(key, objectUid(object));
}

// m_finished is set even when this call fails, so every later encode or finish reports the archive
// as already finished.
std::optional<QByteArray> KeyedArchiver::finish()
{
    if (m_finished)
        fail(QStringLiteral("the archive was already finished"));
    m_finished = true;
    if (failed())
        return std::nullopt;
    const PlistPtr root(plist_new_dict());
    plist_dict_set_item(root.get(), AF::kArchiverKey.toUtf8().constData(),
                        plist_new_string(AF::kArchiverName.toUtf8().constData()));
    plist_dict_set_item(root.get(), AF::kVersionKey.toUtf8().constData(),
                        plist_new_uint(AF::kVersion));
    // From here the root owns the top dictionary and every object node; clearing m_objects and
    // m_top keeps the destructor from freeing them a second time.
    plist_dict_set_item(root.get(), AF::kTopKey.toUtf8().constData(), m_top);
    m_top = nullptr;
    plist_t objects = plist_new_array();
    for (void* node : m_objects)
        plist_array_append_item(objects, node);
    m_objects.clear();
    plist_dict_set_item(root.get(), AF::kObjectsKey.toUtf8().constData(), objects);

    char* raw = nullptr;
    uint32_t length = 0;
    // Written as a binary property list; the buffer guard frees libplist's output once it is
    // copied into the QByteArray.
    plist_to_bin(root.get(), &raw, &length);
    const PlistBuffer<char> out(raw);
    if (!raw) {
        fail(QStringLiteral("the property list could not be written"));
        return std::nullopt;
    }
    return QByteArray(raw, qsizetype(length));
}

namespace {

// The member pointer picks the encoder for the root's type, so objects and arrays share one path:
// encode under the root key, then finish.
template <typename Root>
std::optional<QByteArray> archiveWithRoot(const Root& root, QString* error,
                                          void (KeyedArchiver::*encode)(const QString&,
                                                                        const Root&))
{
    KeyedArchiver archiver;
    (archiver.*encode)(AF::kRootKey, root);
    auto bytes = archiver.finish();
    // The error is copied out whether or not finish succeeded, so the caller gets the first
    // failure's reason or an empty string.
    if (error)
        *error = archiver.error();
    return bytes;
}

} // namespace

std::optional<QByteArray> KeyedArchiver::archiveRoot(const KeyedEncodable& root, QString* error)
{
    // The root object is encoded under the format's root key in the top dictionary.
    return archiveWithRoot(root, error, &KeyedArchiver::encodeObject);
}

std::optional<QByteArray> KeyedArchiver::archiveRoot(const ArchiveArray& root, QString* error)
{
    // Same as for an object, with the array encoded under the root key instead.
    return archiveWithRoot(root, error, &KeyedArchiver::encodeArray);
}

} // namespace scrivlet
