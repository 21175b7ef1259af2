// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

namespace scrivlet {

class KeyedEncodable;

// The elements of an array to be archived, in order. Every element becomes an object of its own
// in the archive, referred to from the array, which is how the format stores arrays: the graphics
// list (coded objects), the handles (point values), a picture's representations (nested arrays
// that mix a number and an object).
//
// Coded objects are held by address and must outlive the KeyedArchiver call that writes the
// array.
class ArchiveArray {
public:
    enum class Class { Array, MutableArray };

    struct Number {
        std::variant<qint64, double> value;
    };
    using Element = std::variant<QString, QByteArray, Number, Point, const KeyedEncodable*,
                                 std::shared_ptr<const ArchiveArray>>;

    explicit ArchiveArray(Class cls = Class::Array) : m_class(cls) {}

    ArchiveArray& appendString(const QString& s);
    ArchiveArray& appendData(const QByteArray& d);
    ArchiveArray& appendNumber(qint64 n);
    ArchiveArray& appendNumber(double n);
    ArchiveArray& appendPoint(Point p);
    ArchiveArray& appendObject(const KeyedEncodable& object);
    ArchiveArray& appendArray(ArchiveArray array);

    Class arrayClass() const { return m_class; }
    const std::vector<Element>& elements() const { return m_elements; }

private:
    Class m_class;
    std::vector<Element> m_elements;
};

} // namespace scrivlet
