// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

// What a text mark may hold, so that laying it out stays quick whatever it holds. Its length
// alone does not bound the work:
//
// - an emoji costs a hundred times a letter to shape, and many times more where a line ends at
//   it (Qt reads each colour glyph's picture again for its metrics), so it counts as
//   kEmojiSize characters towards a text's size;
// - a letter under thousands of combining marks, or thousands of emoji joined into one, costs
//   as much again for every mark or emoji, so a grapheme cluster (what reads as one
//   character) is bounded;
// - Qt's line breaking goes over the rest of an unbroken word for every line the word takes, so
//   a long word in a narrow box costs the square of its length (and far more where the word
//   changes direction at every letter), so a run between two places a line may break is
//   bounded.
//
// The document writer refuses a text beyond any of these (and a document whose texts together
// are larger than one may be: DocumentLimits), and the reader cuts such a text to the longest
// start within them, so the rest of the document still opens; the editor keeps typing and
// pasting within them.
namespace scrivlet::TextLimits {

// The largest size of a text: its UTF-16 units, an emoji counting as kEmojiSize.
constexpr qsizetype kMaxSize = 65536;
// What an emoji (anything the colour emoji face draws) counts towards the size: at most 512
// emoji in a text.
constexpr qsizetype kEmojiSize = 128;
// UTF-16 units in one grapheme cluster: a letter with its marks, a joined emoji sequence. The
// longest emoji sequences take 15, and text in Unicode's stream-safe form has at most 30 marks
// in a row.
constexpr qsizetype kMaxClusterLength = 32;
// UTF-16 units between two places a line may break, white space not counted: room for the
// longest words, for links (which may break at their slashes) and for the phrases of scripts
// written without spaces between words that Qt has no dictionary for (Khmer, Lao).
constexpr qsizetype kMaxUnbrokenLength = 96;

// Whether the colour emoji face may draw `c`: a font for text has no glyph for it, or it has
// an emoji form. (Plain digits, "#" and "*" are drawn from the text's font.)
bool isEmoji(char32_t c);

// The size of `text`: its UTF-16 units, each emoji counting as kEmojiSize.
qsizetype size(QStringView text);

// What in `text` passes a limit, as a lower-case clause naming the first one passed; empty when
// the text is within them all. `maxSize` (at most kMaxSize) stands for the largest size when a
// text may have less room, as one among others in a document.
QString excess(const QString& text, qsizetype maxSize = kMaxSize);

// How many of the `added` units at `position` of `text` (an edit just made) may stay so that
// the text, without the rest of them, is within the limits: as many as a binary search finds,
// or -1 when even none of them would do (the edit removed what kept the text within the limits,
// such as the space between two long words).
qsizetype keptOfInsertion(const QString& text, qsizetype position, qsizetype added,
                          qsizetype maxSize = kMaxSize);

// The longest start of `text` that is within the limits and no larger than `maxSize` (at most
// kMaxSize): what is kept of a stored text beyond them.
QString cut(const QString& text, qsizetype maxSize = kMaxSize);

} // namespace scrivlet::TextLimits
