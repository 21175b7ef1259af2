// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/text/TextLimits.h"

#include <QString>

#include <array>
#include <functional>

namespace scrivlet::bench {

// Text of a kind that is dear to lay out, made as large as asked and within what a text may hold
// (TextLimits): the worst a document can hold of each, and ordinary words to set them beside.
struct TextKind {
    const char* name;
    // A text of the kind whose size (TextLimits::size) is `size`, or a little less where a unit
    // of the kind does not fit the rest.
    std::function<QString(qsizetype size)> make;
};

namespace kinds {

// `unit` repeated up to `size`.
inline QString repeated(QStringView unit, qsizetype size)
{
    const qsizetype unitSize = TextLimits::size(unit);
    QString s;
    for (qsizetype total = unitSize; total <= size; total += unitSize)
        s.append(unit);
    return s;
}

// Words as long as a text may hold, one space apart, letter i being `letter(i)`.
inline QString longestWords(qsizetype size, const std::function<QChar(qsizetype)>& letter)
{
    QString s;
    s.reserve(size);
    for (qsizetype i = 0; s.size() < size; ++i)
        s.append(i % (TextLimits::kMaxUnbrokenLength + 1) == TextLimits::kMaxUnbrokenLength
                     ? QChar(u' ')
                     : letter(i));
    return s;
}

} // namespace kinds

inline const std::array<TextKind, 9>& textKinds()
{
    using namespace kinds;
    static const std::array<TextKind, 9> all{{
        // What people write: the anchor.
        {"words",
         [](qsizetype n) {
             return repeated(u"ordinary words of a note, with figures 12.5 and a comma; ", n);
         }},
        // The emoji whose glyphs cost the most to shape in the emoji font.
        {"emoji", [](qsizetype n) { return repeated(u"\U0001F468", n); }},
        // Emoji below the pictographic planes, in their emoji form.
        {"symbol emoji", [](qsizetype n) { return repeated(u"\u2764\uFE0F\u2B50\u203C", n); }},
        // Families of four joined emoji.
        {"joined emoji",
         [](qsizetype n) {
             return repeated(u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", n);
         }},
        // The longest joined emoji a character may be: eleven people, 32 units.
        {"longest joined emoji",
         [](qsizetype n) {
             QString person = QStringLiteral("\U0001F468");
             QString chain = person;
             while (chain.size() + 3 <= TextLimits::kMaxClusterLength)
                 chain += QStringLiteral("\u200D") + person;
             return repeated(chain, n);
         }},
        // Letters under the most combining marks a character may hold, in words as long as may
        // be.
        {"combining marks",
         [](qsizetype n) {
             const QString cluster =
                 QStringLiteral("a") + QString(TextLimits::kMaxClusterLength - 1, QChar(0x0301));
             QString word;
             while (word.size() + cluster.size() <= TextLimits::kMaxUnbrokenLength)
                 word += cluster;
             return repeated(QString(word + u' '), n);
         }},
        // Words as long as may be, which a narrow box breaks anywhere.
        {"unbroken words",
         [](qsizetype n) {
             return longestWords(n, [](qsizetype i) { return QChar(char16_t(u'a' + i % 26)); });
         }},
        // The same, every letter changing direction: one run of glyphs per letter.
        {"bidi words",
         [](qsizetype n) {
             return longestWords(n, [](qsizetype i) {
                 return QChar(char16_t(i % 2 ? 0x05D0 + i % 27 : u'a' + i % 26));
             });
         }},
        // A paragraph per character.
        {"paragraphs", [](qsizetype n) { return repeated(u"\na", n); }},
    }};
    return all;
}

} // namespace scrivlet::bench
