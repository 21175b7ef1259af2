// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/ArchiveArray.h"

namespace scrivlet {

ArchiveArray& ArchiveArray::appendString(const QString& s)
{
    m_elements.emplace_back(s);
    return *this;
}

ArchiveArray& ArchiveArray::appendData(const QByteArray& d)
{
    m_elements.emplace_back(d);
    return *this;
}

ArchiveArray& ArchiveArray::appendNumber(qint64 n)
{
    // The two appendNumber overloads keep whole numbers and reals apart, so the archiver writes an
    // integer or a real object for each.
    m_elements.emplace_back(Number{n});
    return *this;
}

ArchiveArray& ArchiveArray::appendNumber(double n)
{
    m_elements.emplace_back(Number{n});
    return *this;
}

ArchiveArray& ArchiveArray::appendPoint(Point p)
{
    m_elements.emplace_back(p);
    return *this;
}

ArchiveArray& ArchiveArray::appendObject(const KeyedEncodable& object)
{
    // Only the address is kept, so the object must still exist when the array is archived.
    m_elements.emplace_back(&object);
    return *this;
}

ArchiveArray& ArchiveArray::appendArray(ArchiveArray array)
{
    // Copies of this array share the moved-in nested array.
    m_elements.emplace_back(std::make_shared<const ArchiveArray>(std::move(array)));
    return *this;
}

} // namespace scrivlet
