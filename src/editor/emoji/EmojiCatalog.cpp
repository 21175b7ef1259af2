// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/emoji/EmojiCatalog.h"

#include "editor/EditorConstants.h"
#include "platform/core/Log.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace scrivlet {

namespace {

const QString groupPrefix = QStringLiteral("# group: ");
const QString skippedGroup = QStringLiteral("Component");
const QString builtInPath = QStringLiteral(":/emoji/emoji-test.txt");

bool isSkinTone(char32_t c)
{
    return c >= 0x1F3FB && c <= 0x1F3FF;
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

} // namespace

EmojiCatalog EmojiCatalog::parse(const QString& text)
{
    EmojiCatalog catalog;
    int group = -1;
    bool skipping = false;
    std::u32string codePoints;
    QString name;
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
        if (std::any_of(codePoints.begin(), codePoints.end(), isSkinTone))
            continue;
        catalog.m_entries.push_back(
            {QString::fromUcs4(codePoints.data(), qsizetype(codePoints.size())), name, group});
    }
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
