// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/services/desktop/DesktopEntry.h"

#include <algorithm>

namespace scrivlet {

namespace {
// The characters that make an argument need quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// The characters that need a backslash inside quotes.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");
} // namespace

// Worked example: `a b%` holds a space, so it becomes `"a b%%"`, while `50%` has no reserved
// character and stays unquoted as `50%%`.
QString DesktopEntry::execArgument(const QString& argument)
{
    // An empty argument is quoted as `""`, so it still counts as one argument instead of vanishing
    // between the separating spaces.
    const bool quote =
        argument.isEmpty() || std::any_of(argument.begin(), argument.end(),
                                          [](QChar c) { return kReserved.contains(c); });
    QString out;
    out.reserve(argument.size() + 8);
    if (quote)
        out += QLatin1Char('"');
    for (const QChar c : argument) {
        if (quote && kEscapedInQuotes.contains(c))
            out += QLatin1Char('\\');
        out += c;
        // The doubling happens whether or not the argument is quoted, so each `%` ends up as `%%`
        // in both cases.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    if (quote)
        out += QLatin1Char('"');
    return out;
}

QString DesktopEntry::execLine(const QStringList& command)
{
    QStringList arguments;
    for (const QString& argument : command)
        arguments << execArgument(argument);
    // Quoting comes first and escapeValue second, so a backslash added inside quotes (`\"`) is
    // written as `\\"`, and unescaping the string value gives back `\"` before the Exec line is
    // split.
    return escapeValue(arguments.join(QLatin1Char(' ')));
}

QString DesktopEntry::escapeValue(const QString& value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        // Only these four characters change; every other character, '%' included, is copied as it
        // is.
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace scrivlet
