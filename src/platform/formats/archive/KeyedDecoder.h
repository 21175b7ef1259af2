// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"
#include "platform/base/geometry/Point.h"
#include "platform/formats/archive/NumberRange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace scrivlet {

class ArchivedValue;
class KeyedUnarchiver;

// One object of an archive being read, seen through its keys: what an object's initialiser gets
// from the coder. Every decode answers nullopt when the key is absent or nil; when the key holds
// something that does not fit (a wrong kind, a class not in the allow-list, a number outside the
// range, more entries than allowed) it also records the failure in the unarchiver, which
// callers check once at the end.
//
// Inline values (decodeBool/Int/Double/Float) are read from the object's own dictionary;
// everything else follows a reference. Integer keys accept integral reals and real keys accept
// integers, since writers differ in what they store.
class KeyedDecoder {
public:
    // The object's class name ("" for the archive's top).
    QString className() const { return m_className; }
    bool contains(const QString& key) const;
    // The unarchiver's failure state, so the reader of one object can tell whether what it read
    // stands without reaching for the unarchiver itself.
    bool failed() const;
    QString error() const;

    std::optional<bool> decodeBool(const QString& key) const;
    std::optional<qint64> decodeInt(const QString& key, qint64 min, qint64 max) const;
    std::optional<double> decodeDouble(const QString& key, NumberRange range) const;
    // Read as a double, range-checked, then narrowed; `range` must lie within float's range.
    std::optional<float> decodeFloat(const QString& key, NumberRange range) const;

    std::optional<QString> decodeString(const QString& key, qsizetype maxLength) const;
    // Plain data, or mutable data ({"NS.data": ...}), as older archives hold it.
    std::optional<QByteArray> decodeData(const QString& key, qsizetype maxBytes) const;
    // A number object, as an Int or Double Value.
    std::optional<Value> decodeNumber(const QString& key, NumberRange range) const;
    // A point value, both coordinates within `range`.
    std::optional<Point> decodePoint(const QString& key, NumberRange range) const;
    // An array of point values read into `slotCount` fixed slots: entry i fills slot i, entries
    // past the slots are not read, and an entry that is not a point value leaves its slot empty. A
    // point value whose coordinates are out of range is a failure. Empty when absent.
    std::vector<std::optional<Point>> decodePointSlots(const QString& key, qsizetype slotCount,
                                                       NumberRange range) const;
    // An array in which every entry is a point value, at most maxCount of them.
    std::optional<std::vector<Point>> decodePoints(const QString& key, qsizetype maxCount,
                                                   NumberRange range) const;

    // A coded object whose class name is one of `allowed`.
    std::optional<KeyedDecoder> decodeObject(const QString& key, const QStringList& allowed) const;
    // A coded object of any class (see ArchivedValue::toObjectOfAnyClass).
    std::optional<KeyedDecoder> decodeObjectOfAnyClass(const QString& key) const;
    // An array of coded objects, each of a class in `allowed`, at most maxCount of them.
    std::optional<std::vector<KeyedDecoder>>
    decodeObjects(const QString& key, const QStringList& allowed, qsizetype maxCount) const;
    // An array of anything, at most maxCount entries, for mixed arrays.
    std::optional<std::vector<ArchivedValue>> decodeArray(const QString& key,
                                                          qsizetype maxCount) const;
    // Whatever the key refers to, to be read by kind.
    std::optional<ArchivedValue> decodeValue(const QString& key) const;

private:
    friend class ArchivedValue;
    friend class KeyedUnarchiver;

    KeyedDecoder(KeyedUnarchiver* archive, void* dict, quint64 index, QString className);
    // The inline node under `key`, or nullptr; nothing once the unarchiver has failed.
    void* item(const QString& key) const;
    std::optional<double> inlineNumber(const QString& key) const;
    // "\"key\" of Class (object N)", for messages.
    QString where(const QString& key) const;

    KeyedUnarchiver* m_archive;
    void* m_dict;
    quint64 m_index;
    QString m_className;
};

} // namespace scrivlet
