// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/archive/PointText.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace scrivlet::PointText {

namespace {

// The shortest text that reads back to `v` (12 stays "12", 0.1 stays "0.1"): its shortest
// digits, laid out fixed or with an exponent, whichever is shorter, fixed when both are as long
// ("10000", "1e+05", "0.00012", "1.5e-05"). Fixed text fills with zeros past the digits, so
// 2^62 is "4611686018427388000". This is the text of Qt's 'g' format with the shortest
// precision, which earlier saves used, except that a negative zero keeps its sign and so reads
// back the same. Written into a buffer, since a long pen stroke has hundreds of thousands.
char* formatNumber(char* out, double v)
{
    // The digits and exponent, as "-d.ddde+XX".
    std::array<char, 32> scientific{};
    const char* const sciBegin = scientific.data();
    const char* const sciEnd =
        std::to_chars(scientific.data(), scientific.data() + scientific.size(), v,
                      std::chars_format::scientific)
            .ptr;
    const char* p = sciBegin;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    std::array<char, 17> digits{};
    size_t count = 0;
    for (; p < sciEnd && *p != 'e'; ++p)
        if (*p != '.')
            digits[count++] = *p;
    const int exponent = std::atoi(p + 1);
    const auto sciLength = size_t(sciEnd - sciBegin) - (negative ? 1 : 0);
    const size_t fixedLength = exponent < 0                    ? 2 + size_t(-exponent - 1) + count
                               : count <= size_t(exponent) + 1 ? size_t(exponent) + 1
                                                               : count + 1;
    if (fixedLength > sciLength)
        return std::copy(sciBegin, sciEnd, out);
    if (negative)
        *out++ = '-';
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy_n(digits.data(), count, out);
    }
    const size_t whole = size_t(exponent) + 1;
    if (count <= whole) {
        out = std::copy_n(digits.data(), count, out);
        return std::fill_n(out, whole - count, '0');
    }
    out = std::copy_n(digits.data(), whole, out);
    *out++ = '.';
    return std::copy(digits.data() + whole, digits.data() + count, out);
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

std::string_view format(Point p, std::array<char, kMaxFormatted>& buffer)
{
    // Each number takes at most 24 characters, which the buffer's size allows for.
    char* const begin = buffer.data();
    char* out = begin;
    *out++ = '{';
    out = formatNumber(out, p.x);
    *out++ = ',';
    *out++ = ' ';
    out = formatNumber(out, p.y);
    *out++ = '}';
    return {begin, size_t(out - begin)};
}

QString format(Point p)
{
    std::array<char, kMaxFormatted> buffer{};
    const std::string_view text = format(p, buffer);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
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
