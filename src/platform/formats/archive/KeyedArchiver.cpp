// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/KeyedArchiver.h"

#include "platform/formats/archive/ArchiveFormat.h"
#include "platform/formats/archive/KeyedEncodable.h"
#include "platform/formats/archive/KeyedUnarchiver.h"
#include "platform/formats/archive/PointText.h"
#include "platform/formats/plist/PlistPtr.h"
#include "platform/formats/plist/PropertyListGuard.h"

#include <algorithm>
#include <cmath>

namespace scrivlet {

namespace AF = ArchiveFormat;

namespace {

// Class chains for the values the archiver makes itself. The mutable array's chain passes through
// NSArray, so a reader that knows only NSArray can fall back on it.
const ArchiveClass kValueClass{AF::kNSValue, {AF::kNSObject}};
const ArchiveClass kArrayClass{AF::kNSArray, {AF::kNSObject}};
const ArchiveClass kMutableArrayClass{AF::kNSMutableArray, {AF::kNSArray, AF::kNSObject}};

// Used to refuse U+0000 in keys and in string values alike.
bool hasNul(const QString& s)
{
    return s.contains(QChar(0));
}

// Decrements a nesting counter when a container is done, whichever way it ends.
class NestingScope {
public:
    // Built only after enterNesting() has counted a level, so its destructor undoes exactly that
    // increment on every return path.
    explicit NestingScope(int& nesting) : m_nesting(nesting) {}
    ~NestingScope() { --m_nesting; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int& m_nesting;
};

} // namespace

KeyedArchiver::KeyedArchiver()
{
    // Index 0 of the object list is the "$null" placeholder, so reference 0 means nil. The first
    // scope collects the keys that end up in "$top".
    m_objects.push_back(m_writer.string(AF::kNull));
    m_scopes.emplace_back();
}

KeyedArchiver::~KeyedArchiver() = default;

bool KeyedArchiver::fail(const QString& reason)
{
    // Only the first reason is kept, and later failures leave the message alone. Every call
    // answers false.
    if (m_error.isEmpty())
        m_error = reason;
    return false;
}

bool KeyedArchiver::canSet(const QString& key)
{
    // Writing after finish() is a failure. Once any failure is recorded, later keys are dropped
    // quietly.
    if (m_finished)
        return fail(QStringLiteral("the archive was already finished"));
    if (failed())
        return false;
    // Keys starting with '$' belong to the format, as "$class" does. They are refused along with
    // empty keys and keys holding NUL, and so is a key already set in the current object.
    if (key.isEmpty() || key.startsWith(u'$') || hasNul(key))
        return fail(QStringLiteral("\"%1\" cannot be a key of an archive").arg(key));
    // A coded object has a handful of keys, so a walk over them costs less than a lookup table.
    for (const auto& entry : m_scopes.back().entries)
        if (entry.first == key)
            return fail(QStringLiteral("the key \"%1\" is written twice").arg(key));
    return true;
}

void KeyedArchiver::set(const QString& key, Ref value)
{
    m_scopes.back().entries.emplace_back(key, value);
}

void KeyedArchiver::setReference(const QString& key, std::optional<Uid> uid)
{
    // The value may have failed after the key was checked; then nothing is written.
    if (uid && !failed())
        set(key, m_writer.uid(*uid));
}

KeyedArchiver::Uid KeyedArchiver::reserveObject()
{
    // The slot is taken now with a 0 placeholder and filled later by setObject(), so a container's
    // index comes before those of the objects it holds.
    m_objects.push_back(0);
    return Uid(m_objects.size() - 1);
}

void KeyedArchiver::setObject(Uid uid, Ref object)
{
    m_objects[size_t(uid)] = object;
}

KeyedArchiver::Uid KeyedArchiver::addObject(Ref object)
{
    const Uid uid = reserveObject();
    setObject(uid, object);
    return uid;
}

KeyedArchiver::Ref KeyedArchiver::dictOf(const std::vector<std::pair<QString, Ref>>& entries)
{
    std::vector<std::pair<Ref, Ref>> refs;
    refs.reserve(entries.size());
    for (const auto& [key, value] : entries)
        refs.emplace_back(m_writer.string(key), value);
    return m_writer.dict(refs);
}

// One class description per class name, shared by all its objects.
KeyedArchiver::Uid KeyedArchiver::classUid(const ArchiveClass& cls)
{
    // A class already described comes from the cache. Otherwise its name and whole chain under
    // "$classes" become one new object.
    if (const auto it = m_classes.find(cls.name); it != m_classes.end())
        return it->second;
    std::vector<Ref> chain;
    for (const QString& name : cls.chain())
        chain.push_back(m_writer.string(name));
    const Ref classes = m_writer.array(chain);
    const Uid uid = addObject(
        dictOf({{AF::kClassNameKey, m_writer.string(cls.name)}, {AF::kClassesKey, classes}}));
    m_classes.emplace(cls.name, uid);
    return uid;
}

// The class goes in last, so that (as with the format's usual writer) an object's index comes
// before its contents' and a class description follows its first object's contents.
KeyedArchiver::Ref KeyedArchiver::classReference(const ArchiveClass& cls)
{
    return m_writer.uid(classUid(cls));
}

bool KeyedArchiver::enterNesting()
{
    // When m_nesting is already 28, the next container would be the 29th level and is refused,
    // which fails the whole archive.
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
    return addObject(m_writer.string(s));
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::numberUid(const ArchiveArray::Number& n)
{
    // An integer is written as an integer object. Only a real can be non-finite, and then it is
    // refused.
    if (const auto* i = std::get_if<qint64>(&n.value))
        return addObject(m_writer.integer(*i));
    const double d = std::get<double>(n.value);
    if (!std::isfinite(d)) {
        fail(QStringLiteral("a number is not finite"));
        return std::nullopt;
    }
    return addObject(m_writer.real(d));
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::pointUid(Point p)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        fail(QStringLiteral("a point is not finite"));
        return std::nullopt;
    }
    // The point's slot is taken before its text object, so the point's index comes before its
    // text's.
    const Uid uid = reserveObject();
    std::array<char, PointText::kMaxFormatted> buffer{};
    const std::string_view formatted = PointText::format(p, buffer);
    const Ref text = m_writer.uid(addObject(
        m_writer.string(QLatin1StringView(formatted.data(), qsizetype(formatted.size())))));
    // The key strings and the NSValue class reference are made on the first point and reused for
    // every later one. That first call also adds the NSValue class description.
    if (!m_pointParts)
        m_pointParts = {m_writer.string(AF::kValueKindKey), m_writer.string(AF::kPointValueKey),
                        m_writer.string(AF::kClassKey), classReference(kValueClass)};
    const auto& [kindKey, textKey, classKey, cls] = *m_pointParts;
    const Ref kind = m_writer.integer(AF::kPointValueKind);
    // Each point is a dictionary of kind 1, a reference to its "{x, y}" text, and its class.
    const std::pair<Ref, Ref> entries[] = {{kindKey, kind}, {textKey, text}, {classKey, cls}};
    setObject(uid, m_writer.dict(entries));
    return uid;
}

template <typename ElementUid>
std::optional<KeyedArchiver::Uid> KeyedArchiver::arrayUid(size_t count, bool isMutable,
                                                          const ElementUid& elementUid)
{
    // The level is counted before the scope guard exists, so a refused level is never decremented.
    if (!enterNesting())
        return std::nullopt;
    const NestingScope nesting(m_nesting);
    const Uid uid = reserveObject();
    std::vector<Ref> refs;
    refs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const std::optional<Uid> ref = elementUid(i);
        // The first element that fails ends the array. Its reserved slot stays a placeholder, but
        // the recorded failure makes finish() return nullopt.
        if (!ref)
            return std::nullopt;
        refs.push_back(m_writer.uid(*ref));
    }
    const Ref items = m_writer.array(refs);
    // The class reference is made after all elements, so a new class description follows their
    // objects.
    setObject(uid, dictOf({{AF::kArrayObjectsKey, items},
                           {AF::kClassKey,
                            classReference(isMutable ? kMutableArrayClass : kArrayClass)}}));
    return uid;
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::arrayUid(const ArchiveArray& array)
{
    const auto& elements = array.elements();
    return arrayUid(elements.size(), array.arrayClass() == ArchiveArray::Class::MutableArray,
                    [&](size_t i) { return elementUid(elements[i]); });
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::objectUid(const KeyedEncodable& object)
{
    // m_encoding holds the objects being encoded right now, outermost first. Finding this one
    // there means it would contain itself without end.
    if (std::find(m_encoding.begin(), m_encoding.end(), &object) != m_encoding.end()) {
        fail(QStringLiteral("a %1 contains itself").arg(object.archiveClass().name));
        return std::nullopt;
    }
    if (!enterNesting())
        return std::nullopt;
    const NestingScope nesting(m_nesting);
    const Uid uid = reserveObject();
    // A fresh scope catches the keys that the object's encode() writes back through this archiver.
    // It is popped even after a failure, so the outer scope is current again.
    m_scopes.emplace_back();
    m_encoding.push_back(&object);
    object.encode(*this);
    m_encoding.pop_back();
    Scope scope = std::move(m_scopes.back());
    m_scopes.pop_back();
    if (failed())
        return std::nullopt;
    // "$class" follows the object's own keys. encode() cannot have set it, because canSet()
    // refuses keys beginning with '$'.
    scope.entries.emplace_back(AF::kClassKey, classReference(object.archiveClass()));
    setObject(uid, dictOf(scope.entries));
    return uid;
}

std::optional<KeyedArchiver::Uid> KeyedArchiver::elementUid(const ArchiveArray::Element& element)
{
    // Each alternative of the element variant has its own writer; the one left at the end is a
    // nested array.
    if (const auto* s = std::get_if<QString>(&element))
        return stringUid(*s);
    if (const auto* d = std::get_if<QByteArray>(&element))
        return addObject(m_writer.data(*d));
    if (const auto* n = std::get_if<ArchiveArray::Number>(&element))
        return numberUid(*n);
    if (const auto* p = std::get_if<Point>(&element))
        return pointUid(*p);
    if (const auto* o = std::get_if<const KeyedEncodable*>(&element))
        return objectUid(**o);
    return arrayUid(*std::get<std::shared_ptr<const ArchiveArray>>(element));
}

void KeyedArchiver::encodeBool(const QString& key, bool value)
{
    // Booleans and integers sit inline in the object's dictionary. The other encoders write an
    // object of its own and store a reference to it under the key.
    if (canSet(key))
        set(key, m_writer.boolean(value));
}

void KeyedArchiver::encodeInt(const QString& key, qint64 value)
{
    if (canSet(key))
        set(key, m_writer.integer(value));
}

void KeyedArchiver::encodeDouble(const QString& key, double value)
{
    if (!canSet(key))
        return;
    // NaN or infinity fails the archive instead of being written.
    if (!std::isfinite(value)) {
        fail(QStringLiteral("\"%1\" is not a finite number").arg(key));
        return;
    }
    set(key, m_writer.real(value));
}

void KeyedArchiver::encodeFloat(const QString& key, float value)
{
    // A float widens to double without loss, so it gets the same checks and the same real node.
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
        setReference(key, addObject(m_writer.data(value)));
}

void KeyedArchiver::encodeNumber(const QString& key, qint64 value)
{
    // Unlike encodeInt(), the number becomes an object of its own, referenced from the key.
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

void KeyedArchiver::encodePoints(const QString& key, std::span<const Point> points)
{
    // What encodeArray() writes for an ArchiveArray of the points, without making one: a long
    // pen stroke has hundreds of thousands.
    if (canSet(key))
        setReference(key,
                     arrayUid(points.size(), false, [&](size_t i) { return pointUid(points[i]); }));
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

std::optional<QByteArray> KeyedArchiver::finish()
{
    // A second call records a failure and returns nullopt through the check below.
    if (m_finished)
        fail(QStringLiteral("the archive was already finished"));
    m_finished = true;
    if (failed())
        return std::nullopt;
    // Only the outermost scope is left here; its entries, holding the root key, become "$top".
    const Ref top = dictOf(m_scopes.front().entries);
    std::vector<Ref> list;
    list.reserve(m_objects.size());
    m_objects.forEach([&](Ref object) { list.push_back(object); });
    const Ref objects = m_writer.array(list);
    // The four top-level keys of a keyed archive. "$objects" lists every object in index order,
    // with the "$null" placeholder first.
    const Ref root = dictOf({{AF::kArchiverKey, m_writer.string(AF::kArchiverName)},
                             {AF::kVersionKey, m_writer.integer(AF::kVersion)},
                             {AF::kTopKey, top},
                             {AF::kObjectsKey, objects}});
    // The count is taken before m_objects is cleared below.
    const quint64 objectCount = m_objects.size();
    m_objects.clear();
    m_scopes.clear();
    QByteArray bytes = m_writer.finish(root);
    // What the unarchiver measures before it reads anything, measured the same way here.
    if (objectCount > KeyedUnarchiver::kMaxObjects) {
        fail(QStringLiteral("the archive has more than %1 objects")
                 .arg(KeyedUnarchiver::kMaxObjects));
        return std::nullopt;
    }
    // The bytes are checked against the same limits the unarchiver applies. An archive its reader
    // would refuse fails here instead.
    if (const QString refusal = PropertyListGuard::check(bytes, KeyedUnarchiver::listLimits());
        !refusal.isEmpty()) {
        fail(QStringLiteral("it could not be read back: %1").arg(refusal));
        return std::nullopt;
    }
    return bytes;
}

namespace {

template <typename Root>
std::optional<QByteArray> archiveWithRoot(const Root& root, QString* error,
                                          void (KeyedArchiver::*encode)(const QString&,
                                                                        const Root&))
{
    // A fresh archiver for each call writes the root under "root" and is finished at once.
    KeyedArchiver archiver;
    (archiver.*encode)(AF::kRootKey, root);
    auto bytes = archiver.finish();
    // *error is assigned whether or not finishing succeeded.
    if (error)
        *error = archiver.error();
    return bytes;
}

} // namespace

std::optional<QByteArray> KeyedArchiver::archiveRoot(const KeyedEncodable& root, QString* error)
{
    return archiveWithRoot(root, error, &KeyedArchiver::encodeObject);
}

std::optional<QByteArray> KeyedArchiver::archiveRoot(const ArchiveArray& root, QString* error)
{
    return archiveWithRoot(root, error, &KeyedArchiver::encodeArray);
}

} // namespace scrivlet
