// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/ChunkedVector.h"
#include "platform/base/geometry/Point.h"
#include "platform/formats/archive/ArchiveArray.h"
#include "platform/formats/archive/ArchiveClass.h"
#include "platform/formats/plist/BinaryPropertyListWriter.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace scrivlet {

class KeyedEncodable;

// Writes a keyed archive: the binary property list
//   {"$archiver": "NSKeyedArchiver", "$version": 100000, "$top": {...},
//    "$objects": ["$null", ...]}
// in which objects refer to each other by UID and each coded object names its class through
// "$class". The archiver starts in "$top"; encoding an object under "root" there makes the usual
// single-root archive (archiveRoot() does just that).
//
// The encode functions write into the current object. The inline kinds (bool, int, double,
// float) are stored in the object's own dictionary; strings, data, numbers, points, arrays and
// coded objects become objects of their own, referred to by UID, as every reader of the format
// expects.
//
// Nothing is written that our own unarchiver would refuse: a non-finite number, a NUL character
// in a string or key, a key starting with "$" (the format's own), a key written twice, an object
// that contains itself or nesting deeper than the reader takes make the archive fail. The first
// such failure is kept in error() and finish() then gives nothing, so a save that cannot be read
// back is a failed save, not a damaged file.
class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();
    KeyedArchiver(const KeyedArchiver&) = delete;
    KeyedArchiver& operator=(const KeyedArchiver&) = delete;

    void encodeBool(const QString& key, bool value);
    void encodeInt(const QString& key, qint64 value);
    void encodeDouble(const QString& key, double value);
    // Stored as a real of 4 bytes (the writer picks that size for any value a float holds).
    void encodeFloat(const QString& key, float value);

    void encodeString(const QString& key, const QString& value);
    void encodeData(const QString& key, const QByteArray& value);
    // A number object, integer or real.
    void encodeNumber(const QString& key, qint64 value);
    void encodeNumber(const QString& key, double value);
    // A point value: NSValue with "NS.special" 1 and "NS.pointval" "{x, y}".
    void encodePoint(const QString& key, Point value);
    // An NSArray of point values.
    void encodePoints(const QString& key, std::span<const Point> points);
    void encodeArray(const QString& key, const ArchiveArray& array);
    // Calls object.encode() with the new object current.
    void encodeObject(const QString& key, const KeyedEncodable& object);

    // Empty until something failed, then the first reason (a lower-case clause).
    QString error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }
    // Fails the archive for a reason of the caller's (a value the reader would refuse); the first
    // reason is kept.
    void refuse(const QString& reason) { fail(reason); }

    // The archive's bytes, or nullopt when an encode failed. Ends the archiver: later calls fail.
    std::optional<QByteArray> finish();

    // An archive whose "root" is `root`; nullopt with `error` set on failure.
    static std::optional<QByteArray> archiveRoot(const KeyedEncodable& root,
                                                 QString* error = nullptr);
    static std::optional<QByteArray> archiveRoot(const ArchiveArray& root,
                                                 QString* error = nullptr);

private:
    using Uid = quint64;
    using Ref = BinaryPropertyListWriter::Ref;

    // A dictionary being written: its keys (to refuse one written twice) and values.
    struct Scope {
        std::vector<std::pair<QString, Ref>> entries;
    };

    bool fail(const QString& reason);
    bool canSet(const QString& key);
    void set(const QString& key, Ref value);
    void setReference(const QString& key, std::optional<Uid> uid);
    // A new entry of "$objects"; its list object follows with setObject() once written.
    Uid reserveObject();
    void setObject(Uid uid, Ref object);
    Uid addObject(Ref object);
    Ref dictOf(const std::vector<std::pair<QString, Ref>>& entries);
    Uid classUid(const ArchiveClass& cls);
    Ref classReference(const ArchiveClass& cls);
    std::optional<Uid> stringUid(const QString& s);
    std::optional<Uid> numberUid(const ArchiveArray::Number& n);
    std::optional<Uid> pointUid(Point p);
    std::optional<Uid> arrayUid(const ArchiveArray& array);
    // An array of `count` elements, the UID of element i from elementUid(i).
    template <typename ElementUid>
    std::optional<Uid> arrayUid(size_t count, bool isMutable, const ElementUid& elementUid);
    std::optional<Uid> objectUid(const KeyedEncodable& object);
    std::optional<Uid> elementUid(const ArchiveArray::Element& element);
    bool enterNesting();

    BinaryPropertyListWriter m_writer;
    // "$objects" as it grows: index = UID, value = the written object.
    ChunkedVector<Ref> m_objects;
    // The dictionaries being written: "$top" first, then each coded object being encoded.
    std::vector<Scope> m_scopes;
    // Coded objects being encoded, to refuse one that contains itself.
    std::vector<const KeyedEncodable*> m_encoding;
    std::map<QString, Uid> m_classes;
    // The keys and class reference every point value writes, made with the first point: a long
    // pen stroke has hundreds of thousands.
    std::optional<std::array<Ref, 4>> m_pointParts;
    int m_nesting = 0;
    bool m_finished = false;
    QString m_error;
};

} // namespace scrivlet
