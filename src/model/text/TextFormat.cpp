// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/TextFormat.h"

#include <QFontInfo>
#include <QHash>

#include <mutex>

namespace scrivlet {

namespace {

// The installed family a name stands for ("Helvetica Neue" is an alias of the application's
// fontconfig file). Qt skips unknown names in a family list instead of asking fontconfig, so
// the list is made of what the names resolve to. Marks are drawn on several threads at once,
// so the answers kept are shared under a lock.
QString installedFamily(const QString& name)
{
    static QHash<QString, QString> resolved;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const auto it = resolved.constFind(name);
    if (it != resolved.constEnd())
        return *it;
    // A damaged file may name anything; the cache stays small all the same.
    if (resolved.size() > 64)
        resolved.clear();
    const QString family = QFontInfo(QFont(name)).family();
    resolved.insert(name, family);
    return family;
}

QString emojiFamily()
{
    return QStringLiteral("Noto Color Emoji");
}

} // namespace

QFont TextFormat::font() const
{
    // Qt's own fallback passes over colour fonts, so emoji would come out as the outlines of a
    // text face; naming the emoji face right after the mark's font draws them in colour.
    QFont f;
    f.setFamilies({installedFamily(fontName), emojiFamily()});
    f.setPointSizeF(fontSize);
    f.setBold(isBold);
    f.setItalic(isItalic);
    f.setUnderline(isUnderlined);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont TextFormat::faceFont() const
{
    QFont f = font();
    f.setFamilies({installedFamily(fontName)});
    return f;
}

QFont TextFormat::emojiFont() const
{
    QFont f = font();
    f.setFamilies({emojiFamily(), installedFamily(fontName)});
    return f;
}

} // namespace scrivlet
