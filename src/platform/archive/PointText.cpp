// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/archive/PointText.h"

#include <QLocale>

#include <cmath>

namespace scrivlet::PointText {

namespace {

QString formatNumber(double v)
{
    // 'g' with the shortest round-trip precision: 12 stays "12", 0.1 stays "0.1". Qt drops the
    // sign of a negative zero, which would not read back the same.
    if (v == 0 && std::signbit(v))
        return QStringLiteral("-0");
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Only the characters of a plain decimal number, so the C locale's parser cannot take "inf",
// "nan" or "0x1p3" from a file.
bool isDecimal(QStringView s)
{
    if (s.isEmpty())
        return false;
    bool digit = false;
    for (const QChar c : s) {
        if (c.isDigit() && c.unicode() < 128)
            digit = true;
        else if (c != u'+' && c != u'-' && c != u'.' && c != u'e' && c != u'E')
            return false;
    }
    return digit;
}

std::optional<double> parseNumber(QStringView s)
{
    s = s.trimmed();
    if (!isDecimal(s))
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

QString format(Point p)
{
    return QStringLiteral("{%1, %2}").arg(formatNumber(p.x), formatNumber(p.y));
}

std::optional<Point> parse(QStringView text)
{
    if (text.size() > kMaxLength)
        return std::nullopt;
    text = text.trimmed();
    if (!text.startsWith(u'{') || !text.endsWith(u'}'))
        return std::nullopt;
    const QStringView inner = text.mid(1, text.size() - 2);
    const qsizetype comma = inner.indexOf(u',');
    if (comma < 0)
        return std::nullopt;
    const auto x = parseNumber(inner.left(comma));
    const auto y = parseNumber(inner.mid(comma + 1));
    if (!x || !y)
        return std::nullopt;
    return Point{*x, *y};
}

} // namespace scrivlet::PointText
