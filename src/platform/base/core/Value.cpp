// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/base/core/Value.h"

#include <QStringList>

namespace scrivlet {

double Value::toDouble(double fallback) const
{
    switch (kind()) {
    case Kind::Bool:
        // A Bool reads as 1.0 or 0.0. Strings, lists and the other non-numbers return the
        // fallback.
        return std::get<bool>(m_v) ? 1.0 : 0.0;
    case Kind::Int:
        return double(std::get<qint64>(m_v));
    case Kind::Double:
        return std::get<double>(m_v);
    default:
        return fallback;
    }
}

qint64 Value::toInt(qint64 fallback) const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_v) ? 1 : 0;
    case Kind::Int:
        return std::get<qint64>(m_v);
    case Kind::Double: {
        const double d = std::get<double>(m_v);
        // Out-of-range and NaN doubles have no integer value; converting them is undefined.
        if (!(d > -9.2e18 && d < 9.2e18))
            return fallback;
        return qint64(d);
    }
    default:
        return fallback;
    }
}

bool Value::toBool(bool fallback) const
{
    // Any nonzero number is true, so 0.5 is true and 0.0 is false. A string answers the fallback
    // even when it reads "1".
    return isNumber() ? toDouble() != 0.0 : fallback;
}

bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        // Two Ints compare exactly, so large values that would round to the same double still
        // differ. Mixed kinds compare as doubles, so true == 1 == 1.0.
        if (kind() == Kind::Int && other.kind() == Kind::Int)
            return std::get<qint64>(m_v) == std::get<qint64>(other.m_v);
        return toDouble() == other.toDouble();
    }
    // Non-numbers are equal only within the same kind, so nil never equals 0.
    if (kind() != other.kind())
        return false;
    if (kind() == Kind::Custom) {
        const auto& a = std::get<CustomBox>(m_v);
        const auto& b = std::get<CustomBox>(other.m_v);
        // Two custom values are equal when they share one box, both boxes are null, or the boxes
        // hold the same type with equal values.
        return a == b || (a && b && a->equals(*b));
    }
    return m_v == other.m_v;
}

QString Value::debugString() const
{
    switch (kind()) {
    case Kind::Nil:
        return QStringLiteral("nil");
    case Kind::Bool:
        return std::get<bool>(m_v) ? QStringLiteral("YES") : QStringLiteral("NO");
    case Kind::Int:
        return QString::number(std::get<qint64>(m_v));
    case Kind::Double:
        // Seventeen significant digits are printed, so distinct doubles print differently.
        return QString::number(std::get<double>(m_v), 'g', 17);
    case Kind::String:
        return QLatin1Char('"') + std::get<QString>(m_v) + QLatin1Char('"');
    case Kind::Data:
        return QStringLiteral("<%1 bytes>").arg(std::get<QByteArray>(m_v).size());
    case Kind::Color: {
        const auto& c = std::get<scrivlet::Color>(m_v);
        return QStringLiteral("color(%1 %2 %3 %4)")
            .arg(c.red)
            .arg(c.green)
            .arg(c.blue)
            .arg(c.alpha);
    }
    case Kind::Point: {
        const auto& p = std::get<scrivlet::Point>(m_v);
        return QStringLiteral("{%1, %2}").arg(p.x).arg(p.y);
    }
    case Kind::Size: {
        const auto& s = std::get<scrivlet::Size>(m_v);
        return QStringLiteral("{%1 x %2}").arg(s.width).arg(s.height);
    }
    case Kind::Rect: {
        const auto& r = std::get<scrivlet::Rect>(m_v);
        return QStringLiteral("{%1, %2, %3, %4}")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }
    case Kind::List: {
        QStringList parts;
        for (const auto& v : std::get<List>(m_v))
            parts << v.debugString();
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case Kind::Map: {
        QStringList parts;
        for (const auto& [k, v] : std::get<Map>(m_v))
            parts << k + QStringLiteral(" = ") + v.debugString();
        return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
    }
    case Kind::Custom:
        return QStringLiteral("<custom>");
    }
    // This return is reached only when kind() names no enumerator, which the variant's index
    // should not produce.
    return {};
}

} // namespace scrivlet
