// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/emoji/EmojiCatalog.h"

#include "editor/EditorConstants.h"
#include "platform/base/core/Log.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_map>

namespace scrivlet {

namespace {

const QString groupPrefix = QStringLiteral("# group: ");
const QString skippedGroup = QStringLiteral("Component");
const QString builtInPath = QStringLiteral(":/emoji/emoji-test.txt");

constexpr char32_t firstSkinTone = 0x1F3FB;
constexpr char32_t presentationSelector = 0xFE0F;

// A toned figure in each tone, light to dark, by the figure it shows.
using Tones = std::array<QString, EmojiCatalog::skinToneCount>;
using TonedFigures = std::unordered_map<std::u32string, Tones>;

bool isSkinTone(char32_t c)
{
    return c >= firstSkinTone && c < firstSkinTone + EmojiCatalog::skinToneCount;
}

// The tone of a toned emoji whose every person has the same tone (0 light to 4 dark); none for
// an emoji without tone or with mixed tones.
std::optional<int> singleSkinTone(const std::u32string& codePoints)
{
    std::optional<char32_t> tone;
    for (const char32_t c : codePoints) {
        if (!isSkinTone(c))
            continue;
        if (tone && *tone != c)
            return std::nullopt;
        tone = c;
    }
    if (!tone)
        return std::nullopt;
    return int(*tone - firstSkinTone);
}

// The figure an emoji shows, whatever its tone: its code points without tones and without the
// emoji presentation selector, which a figure has alone ("\u261D\uFE0F") but not with a tone.
std::u32string figureOf(const std::u32string& codePoints)
{
    std::u32string figure;
    for (const char32_t c : codePoints) {
        if (!isSkinTone(c) && c != presentationSelector)
            figure.push_back(c);
    }
    return figure;
}

// "1F44B 1F3FD ; fully-qualified # 👋🏽 E1.0 waving hand: medium skin tone" → the code points
// and the name; false for any other line.
bool parseEntry(const QString& line, std::u32string& codePoints, QString& name)
{
    const qsizetype semicolon = line.indexOf(u';');
    const qsizetype hash = line.indexOf(u'#', semicolon);
    if (semicolon < 0 || hash < 0)
        return false;
    if (line.mid(semicolon + 1, hash - semicolon - 1).trimmed() != u"fully-qualified")
        return false;
    codePoints.clear();
    for (const QString& hex : line.left(semicolon).split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint value = hex.toUInt(&ok, 16);
        if (!ok || value == 0 || value > 0x10FFFF)
            return false;
        codePoints.push_back(char32_t(value));
    }
    // After the hash: the emoji, its version ("E13.0") and the name.
    static const QRegularExpression tail(QStringLiteral("^\\s*\\S+\\s+E\\d+\\.\\d+\\s+(.+)$"));
    const QRegularExpressionMatch match = tail.match(line.mid(hash + 1));
    if (codePoints.empty() || !match.hasMatch())
        return false;
    name = match.captured(1).trimmed();
    return true;
}

// Gives each entry (showing the figure of the same index) its toned variants. Only whole sets are
// offered: a tone choice must find its tone on every figure that has any.
void attachVariants(std::vector<EmojiCatalog::Entry>& entries,
                    const std::vector<std::u32string>& figures, const TonedFigures& toned)
{
    for (size_t i = 0; i < entries.size() && i < figures.size(); ++i) {
        const auto found = toned.find(figures[i]);
        if (found == toned.end())
            continue;
        const Tones& tones = found->second;
        if (std::none_of(tones.begin(), tones.end(), [](const QString& v) { return v.isEmpty(); }))
            entries[i].variants = QStringList(tones.begin(), tones.end());
    }
}

} // namespace

EmojiCatalog EmojiCatalog::parse(const QString& text)
{
    EmojiCatalog catalog;
    int group = -1;
    bool skipping = false;
    std::u32string codePoints;
    QString name;
    // The figure each entry shows, and the toned emoji by the figure they show.
    std::vector<std::u32string> figures;
    TonedFigures toned;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (line.startsWith(groupPrefix)) {
            const QString title = line.mid(groupPrefix.size()).trimmed().toString();
            skipping = title == skippedGroup;
            if (!skipping) {
                catalog.m_groups << title;
                group = int(catalog.m_groups.size()) - 1;
            }
            continue;
        }
        if (skipping || group < 0 || line.startsWith(u'#'))
            continue;
        if (!parseEntry(line.toString(), codePoints, name))
            continue;
        const QString emoji = QString::fromUcs4(codePoints.data(), qsizetype(codePoints.size()));
        if (const std::optional<int> tone = singleSkinTone(codePoints)) {
            QString& variant = toned[figureOf(codePoints)][size_t(*tone)];
            if (variant.isEmpty())
                variant = emoji;
            continue;
        }
        if (std::any_of(codePoints.begin(), codePoints.end(), isSkinTone))
            continue;
        catalog.m_entries.push_back({emoji, name, group, {}});
        figures.push_back(figureOf(codePoints));
    }
    attachVariants(catalog.m_entries, figures, toned);
    return catalog;
}

const EmojiCatalog& EmojiCatalog::builtIn()
{
    static const EmojiCatalog catalog = [] {
        QFile file(builtInPath);
        if (!file.open(QIODevice::ReadOnly)) {
            Log::warning(editorLogs::category,
                         QStringLiteral("The emoji list is missing from the program"));
            return EmojiCatalog();
        }
        return parse(QString::fromUtf8(file.readAll()));
    }();
    return catalog;
}

} // namespace scrivlet
