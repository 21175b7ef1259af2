// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"
#include "platform/base/geometry/Point.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/archive/NumberRange.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace scrivlet {

class KeyedUnarchiver;

// One object of an archive reached through a reference (a key's value or an array entry),
// before the caller has said what it should be. The to...() readers answer nullopt for nil
// without failing; for anything else that does not fit they record the failure in the
// unarchiver, as KeyedDecoder does.
class ArchivedValue {
public:
    // Other: a list kind no archiver writes as an object (a date, a bare array).
    enum class Kind { Nil, Bool, Integer, Real, String, Data, Object, Other };

    Kind kind() const;
    bool isNil() const { return kind() == Kind::Nil; }
    // The class name of a coded object; "" for the plain kinds, nil, or a damaged class
    // description (which the to...() readers report).
    QString className() const;
    // Whether this is a point value (an NSValue of kind 1); asks nothing of its text.
    bool isPoint() const;

    std::optional<qint64> toInt(qint64 min, qint64 max) const;
    std::optional<Value> toNumber(NumberRange range) const;
    std::optional<QString> toString(qsizetype maxLength) const;
    std::optional<QByteArray> toData(qsizetype maxBytes) const;
    std::optional<Point> toPoint(NumberRange range) const;
    std::optional<KeyedDecoder> toObject(const QStringList& allowed) const;
    // A coded object of whatever class it names. Only for objects read key by key with checked
    // kinds and ranges, where the class name changes nothing that is made.
    std::optional<KeyedDecoder> toObjectOfAnyClass() const;
    std::optional<std::vector<ArchivedValue>> toArray(qsizetype maxCount) const;

private:
    friend class KeyedDecoder;

    // `node` is the object itself (nullptr for nil); `where` names it for messages, and `entry`
    // is its index in an array (-1 for a key's value).
    ArchivedValue(KeyedUnarchiver* archive, void* node, quint64 index, QString where, qint64 entry);
    QString describe() const;
    bool fail(const QString& what) const;
    std::optional<QString> readClassName() const;
    // The class description's name, or nullopt (and failed) when it is damaged.
    std::optional<QString> checkedClassName() const;
    // For a coded object of one of `classes`: the value under `key`, inline or referenced.
    void* member(const QString& key) const;
    bool isObjectOf(const QStringList& classes) const;
    // toObject() with an allow-list, or of any class when `allowed` is null.
    std::optional<KeyedDecoder> object(const QStringList* allowed) const;
    // The entries of an array value: at most maxCount; more is a failure unless `truncate`, in
    // which case the rest are not read.
    std::optional<std::vector<ArchivedValue>> entries(qsizetype maxCount, bool truncate) const;

    KeyedUnarchiver* m_archive;
    void* m_node;
    quint64 m_index;
    QString m_where;
    qint64 m_entry;
};

} // namespace scrivlet
