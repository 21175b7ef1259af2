// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/TextLimits.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <iterator>
#include <utility>

namespace scrivlet::TextLimits {

namespace {

// The characters of the colour emoji face below the pictographic planes, besides plain digits,
// "#", "*" and the joiner.
constexpr std::pair<char32_t, char32_t> emojiRanges[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x20E3, 0x20E3},
    {0x2122, 0x2122}, {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B},
    {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x24C2, 0x24C2},
    {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x27BF},
    {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55},
    {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

// The length of the first grapheme cluster longer than the limit, or 0.
qsizetype overlongCluster(const QString& text)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        if (end - start > kMaxClusterLength)
            return end - start;
        start = end;
    }
    return 0;
}

// A space a line may break at. Qt's line breaking scans a no-break space as part of the word
// around it, so it counts towards the word.
bool isBreakingSpace(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// The length of the first unbroken run (white space not counted) longer than the limit, or 0.
qsizetype overlongRun(const QString& text)
{
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end >= 0; end = breaks.toNextBoundary()) {
        if (end - start > kMaxUnbrokenLength) {
            const auto run = QStringView(text).sliced(start, end - start);
            const auto counted =
                run.size() - std::count_if(run.begin(), run.end(), isBreakingSpace);
            if (counted > kMaxUnbrokenLength)
                return counted;
        }
        start = end;
    }
    return 0;
}

} // namespace

bool isEmoji(char32_t c)
{
    // The pictographs, flags and skin tones; the tags of subdivision flags; the private use
    // planes, where the face keeps glyphs of its own.
    if ((c >= 0x1F000 && c <= 0x1FFFF) || (c >= 0xE0000 && c <= 0xE007F) || c >= 0xF0000)
        return true;
    const auto* after = std::upper_bound(std::begin(emojiRanges), std::end(emojiRanges), c,
                                         [](char32_t v, const auto& r) { return v < r.first; });
    return after != std::begin(emojiRanges) && c <= std::prev(after)->second;
}

qsizetype size(QStringView text)
{
    qsizetype total = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
            ++i;
        }
        total += isEmoji(c) ? kEmojiSize : units;
    }
    return total;
}

QString excess(const QString& text, qsizetype maxSize)
{
    maxSize = std::clamp<qsizetype>(maxSize, 0, kMaxSize);
    if (const qsizetype textSize = size(text); textSize > maxSize)
        return QStringLiteral("a text of %1 characters (an emoji counting as %2) is larger than "
                              "%3")
            .arg(textSize)
            .arg(kEmojiSize)
            .arg(maxSize);
    if (const qsizetype length = overlongCluster(text))
        return QStringLiteral("a text holds a character made of %1 code units, more than %2")
            .arg(length)
            .arg(kMaxClusterLength);
    if (const qsizetype length = overlongRun(text))
        return QStringLiteral("a text holds %1 characters without a place to break the line, more "
                              "than %2")
            .arg(length)
            .arg(kMaxUnbrokenLength);
    return {};
}

qsizetype keptOfInsertion(const QString& text, qsizetype position, qsizetype added,
                          qsizetype maxSize)
{
    maxSize = std::clamp<qsizetype>(maxSize, 0, kMaxSize);
    position = std::clamp<qsizetype>(position, 0, text.size());
    added = std::clamp<qsizetype>(added, 0, text.size() - position);
    const auto keeping = [&](qsizetype kept) {
        return text.left(position + kept) + text.mid(position + added);
    };
    if (!excess(keeping(0), maxSize).isEmpty())
        return -1;
    if (excess(text, maxSize).isEmpty())
        return added;
    // Keeping none of them is within the limits and keeping all is not. The search keeps a count
    // within them and one beyond them; a longer insertion is beyond them nearly always, so it
    // finds the most that may stay.
    qsizetype within = 0;
    qsizetype beyond = std::min(added, maxSize - (text.size() - added) + 1);
    while (beyond - within > 1) {
        const qsizetype middle = within + (beyond - within) / 2;
        if (excess(keeping(middle), maxSize).isEmpty())
            within = middle;
        else
            beyond = middle;
    }
    // Half a surrogate pair is no character.
    if (within > 0 && text.at(position + within - 1).isHighSurrogate())
        --within;
    return within;
}

QString cut(const QString& text, qsizetype maxSize)
{
    maxSize = std::clamp<qsizetype>(maxSize, 0, kMaxSize);
    // First by size, one character at a time, so that the search below (which lays no text out
    // but still finds its clusters and line breaks at every step) has at most kMaxSize units to
    // go over, however long the stored text was.
    qsizetype end = 0;
    for (qsizetype total = 0; end < text.size();) {
        const qsizetype units =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate()
                ? 2
                : 1;
        total += size(QStringView(text).sliced(end, units));
        if (total > maxSize)
            break;
        end += units;
    }
    const QString start = text.left(end);
    return start.left(std::max<qsizetype>(keptOfInsertion(start, 0, start.size()), 0));
}

} // namespace scrivlet::TextLimits
