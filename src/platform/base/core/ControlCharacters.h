// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>

namespace scrivlet {

// The C0 codes (NUL to U+001F, newline and escape among them), DEL and the C1 codes (U+0080 to
// U+009F): characters that move a terminal's cursor, start escape sequences or split a log line,
// and that no file name a person means contains.
inline bool isControlCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

} // namespace scrivlet
