// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace scrivlet {

// Writing values of desktop entry files (.desktop) with the quoting and escaping launchers
// expect, so that text from outside (a path with spaces, quotes, "%" or "$") stays one literal
// argument and never changes what a launcher runs.
class DesktopEntry {
public:
    // One argument of an Exec line: quoted when it holds a reserved character, with '"', '`', '$'
    // and '\' escaped inside the quotes, and '%' doubled so it is no field code.
    static QString execArgument(const QString& argument);
    // The Exec value of a command: its arguments, each as above, separated by spaces, then
    // escaped as a string value (see escapeValue).
    static QString execLine(const QStringList& command);
    // A string value: '\' and the control characters newline, tab and carriage return escaped.
    static QString escapeValue(const QString& value);
};

} // namespace scrivlet
