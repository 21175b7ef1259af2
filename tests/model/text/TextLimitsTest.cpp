// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/TextLimits.h"

#include <gtest/gtest.h>

#include <string>

using namespace scrivlet;
namespace Limits = scrivlet::TextLimits;

namespace {

// Each combining mark is one UTF-16 unit that joins the character before it, so "a" + marks(31) is
// one character of 32 units, and marks with no letter before them still make one character
// together.
QString marks(qsizetype count)
{
    return QString(count, QChar(0x0301)); // combining acute accent
}

// One unbroken word of count units that cycles a to z, with no space or other place to break a
// line.
QString letters(qsizetype count)
{
    QString s;
    for (qsizetype i = 0; i < count; ++i)
        s.append(QChar(char16_t(u'a' + i % 26)));
    return s;
}

// `count` units of short words.
QString words(qsizetype count)
{
    QString s = letters(count);
    // Indices 7, 15, 23 and so on become spaces, so the size stays count and no word passes seven
    // letters: words(20) is seven letters, a space, seven letters, a space and four letters.
    for (qsizetype i = 7; i < count; i += 8)
        s[i] = u' ';
    return s;
}

QString emoji(qsizetype count)
{
    // Each man emoji is two UTF-16 units, a surrogate pair, but weighs kEmojiSize in the size
    // limit, as the size test below shows.
    return QStringLiteral("\U0001F468").repeated(count);
}

// A text at a limit, and one just past it, of each kind the limits bound.
struct LimitCase {
    const char* name;
    QString atTheLimit;
    // The same text grown by the least that crosses one limit: one unit, mark, emoji, letter or
    // joiner.
    QString beyondIt;
    // A part of the reason given for the one beyond.
    const char* reason;
};

// Each pair tests one limit: the size in weighted units, the units in one character, or the
// characters between places where a line may break.
std::vector<LimitCase> limitCases()
{
    const QString person = QStringLiteral("\U0001F468");
    QString chain = person; // 32 units: eleven people joined
    // A zero-width joiner and a person add three units and keep the whole chain one character.
    while (chain.size() < Limits::kMaxClusterLength)
        chain += QStringLiteral("\u200D") + person;
    // chain + chain is two characters of 32 side by side; a joiner between them makes one
    // character of 32 + 1 + 32 = 65. For the symbol emoji, with the 128 per emoji that the reason
    // names, each repeat weighs 128 + 1 + 1 = 130, so 504 repeats weigh 65520 and one more star
    // weighs 65648.
    return {
        {"letters", words(Limits::kMaxSize), words(Limits::kMaxSize + 1), "larger than 65536"},
        {"emoji", emoji(Limits::kMaxSize / Limits::kEmojiSize),
         emoji(Limits::kMaxSize / Limits::kEmojiSize) + u'!', "an emoji counting as 128"},
        {"symbol emoji", QStringLiteral("\u2764\uFE0F ").repeated(504),
         QStringLiteral("\u2764\uFE0F ").repeated(504) + u'\u2B50', "larger than 65536"},
        {"combining marks", QStringLiteral("a") + marks(31) + QStringLiteral(" b") + marks(31),
         QStringLiteral("a") + marks(31) + QStringLiteral(" b") + marks(32),
         "a character made of 33 code units"},
        {"marks with no letter", marks(32), marks(33), "a character made of 33"},
        {"joined emoji", chain + chain, chain + QStringLiteral("\u200D") + chain,
         "a character made of 65"},
        {"a word", QStringLiteral("one ") + letters(96) + QStringLiteral(" two"),
         QStringLiteral("one ") + letters(97) + QStringLiteral(" two"),
         "97 characters without a place to break the line"},
        // A no-break space joins the words on either side; spaces a line breaks at are free.
        {"words joined by a no-break space", letters(48) + u'\u00A0' + letters(47),
         letters(48) + u'\u00A0' + letters(48), "97 characters without"},
        {"a word followed by spaces", letters(96) + QString(500, u' ') + letters(96),
         letters(97) + QString(500, u' '), "97 characters without"},
    };
}

} // namespace

// An empty result means the text is within every limit; otherwise the result names the limit
// passed, and only a part of that reason is checked.
TEST(TextLimits, EachLimitHoldsAtItsValueAndRefusesJustPastIt)
{
    for (const LimitCase& c : limitCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Limits::excess(c.atTheLimit), QString());
        const QString excess = Limits::excess(c.beyondIt);
        // Streaming the whole reason shows it when it lacks the expected part.
        EXPECT_TRUE(excess.contains(QString::fromUtf8(c.reason))) << excess.toStdString();
    }
}

TEST(TextLimits, TheLetterUnderAMillionAccentsIsRefused)
{
    // 2 MB of text, and one character made of a million units.
    const QString accents = QStringLiteral("a") + marks(999999);
    // One letter and 999999 marks are a million units at two bytes each; the reason names the
    // size, while the 40001 units below stay under the size and fail on the length of one
    // character instead.
    EXPECT_TRUE(Limits::excess(accents).contains(QStringLiteral("larger than 65536")));
    EXPECT_TRUE(Limits::excess(QStringLiteral("a") + marks(40000))
                    .contains(QStringLiteral("a character made of 40001 code units")));
}

TEST(TextLimits, EmojiAreTheCharactersOfTheColourEmojiFace)
{
    for (const char32_t c : {0x1F468u, 0x1F600u, 0x1F1EBu, 0x1F3FDu, 0x2764u, 0x2B50u, 0x203Cu,
                             0x00A9u, 0x20E3u, 0x3299u, 0xE007Fu})
        EXPECT_TRUE(Limits::isEmoji(c)) << std::hex << quint32(c);
    // Keycap bases such as #, * and 0, joiners, variation selectors, letters, arrows, operators
    // and box drawing are not emoji on their own.
    for (const char32_t c : {0x41u, 0x30u, 0x23u, 0x2Au, 0x200Du, 0xFE0Fu, 0x00E9u, 0x2192u,
                             0x2211u, 0x4E2Du, 0x20000u, 0x1D400u, 0x2500u})
        EXPECT_FALSE(Limits::isEmoji(c)) << std::hex << quint32(c);
    // Units are counted one by one except emoji: a and é are 1 each, the mathematical letter at
    // U+1D400 is its two surrogate units, the man and the heart are kEmojiSize each, and the
    // variation selector after the heart is 1.
    EXPECT_EQ(Limits::size(u"a\u00E9\U0001D400\U0001F468\u2764\uFE0F"),
              1 + 1 + 2 + Limits::kEmojiSize + Limits::kEmojiSize + 1);
}

TEST(TextLimits, AnInsertionKeepsWhatStaysWithinTheLimits)
{
    // Pasting kMaxSize - 10 units into a text that ends up kMaxSize + 11 long keeps 11 fewer; 40
    // marks keep 31 to make a character of 32; 20 letters keep 6 to make a word of 96; of two
    // emoji past the size, only the first whole emoji, two units, fits.
    const struct {
        const char* name;
        QString text; // after the edit
        qsizetype position;
        qsizetype added;
        // Units of the inserted run kept from its start, or -1 when even keeping none leaves the
        // text over a limit.
        qsizetype kept;
    } cases[] = {
        {"within", QStringLiteral("hello world"), 6, 5, 5},
        {"pasted past the size", words(Limits::kMaxSize - 10) + u' ' + words(20), 0,
         Limits::kMaxSize - 10, Limits::kMaxSize - 21},
        {"marks past a character's length", QStringLiteral("a") + marks(40), 1, 40, 31},
        {"letters past a word's length", letters(90) + letters(20), 90, 20, 6},
        {"half an emoji is kept out", words(Limits::kMaxSize - Limits::kEmojiSize - 1) + emoji(2),
         Limits::kMaxSize - Limits::kEmojiSize - 1, 4, 2},
        // Deleting the space between two long words joins them: no part of the edit will do.
        {"a deletion that joins two words", letters(60) + letters(60), 60, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Limits::keptOfInsertion(c.text, c.position, c.added), c.kept);
    }
}

// The room is counted in the same weighted units as the size, so "ab" and two emoji with room 2 +
// 2 × kEmojiSize - 1 keep one emoji; room past kMaxSize still stops at kMaxSize, and zero or
// negative room keeps nothing.
TEST(TextLimits, ACutKeepsTheLongestStartWithinTheLimitsAndTheRoomGiven)
{
    const QString longWord = letters(200);
    const struct {
        const char* name;
        QString text;
        qsizetype room;
        QString kept;
    } cases[] = {
        {"within", QStringLiteral("hello world"), Limits::kMaxSize, QStringLiteral("hello world")},
        {"past the size", words(Limits::kMaxSize + 5000), Limits::kMaxSize,
         words(Limits::kMaxSize)},
        {"a letter under a million accents", QStringLiteral("a") + marks(999999), Limits::kMaxSize,
         QStringLiteral("a") + marks(Limits::kMaxClusterLength - 1)},
        {"a long word after others", QStringLiteral("one two ") + longWord, Limits::kMaxSize,
         QStringLiteral("one two ") + longWord.left(Limits::kMaxUnbrokenLength)},
        {"less room than the text", QStringLiteral("hello world"), 5, QStringLiteral("hello")},
        {"room beyond the largest size", words(Limits::kMaxSize + 10), 10 * Limits::kMaxSize,
         words(Limits::kMaxSize)},
        {"no room", QStringLiteral("hello"), 0, QString()},
        {"no room at all", QStringLiteral("hello"), -3, QString()},
        // An emoji that would pass the room is not kept at all, not half of it.
        {"an emoji at the end of the room", QStringLiteral("ab") + emoji(2),
         2 + Limits::kEmojiSize + Limits::kEmojiSize - 1, QStringLiteral("ab") + emoji(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The million-accent letter is cut to one character of kMaxClusterLength units, and the
        // 200-letter word after "one two " is cut to its first kMaxUnbrokenLength letters.
        const QString kept = Limits::cut(c.text, c.room);
        // Comparing the sizes first gives a short count when the long texts differ.
        EXPECT_EQ(kept.size(), c.kept.size());
        EXPECT_EQ(kept, c.kept);
        // Every cut result must itself pass every limit.
        EXPECT_EQ(Limits::excess(kept), QString());
    }
}
