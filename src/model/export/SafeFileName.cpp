// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/export/SafeFileName.h"

#include "platform/base/core/ControlCharacters.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace scrivlet {

namespace {

// The marks and embeddings that turn the order text is shown in: U+202E makes
// "gnp.\u202Eexe.png" show as "gnp.gnp.exe", a program where a picture is.
bool isBidirectionalControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

// Every "/", control character (NUL among them) and bidirectional control becomes "-".
QString withSafeCharacters(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('/') || isControlCharacter(c) || isBidirectionalControl(c))
            c = QLatin1Char('-');
    return text;
}

bool isDotsOnly(const QString& name)
{
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c == QLatin1Char('.'); });
}

// The longest prefix of `name` that fits in `maxBytes` of UTF-8, never splitting a surrogate
// pair.
QString truncatedToBytes(const QString& name, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < name.size()) {
        const QChar c = name.at(end);
        qsizetype units = 1;
        qsizetype length = 0;
        if (c.isHighSurrogate() && end + 1 < name.size() && name.at(end + 1).isLowSurrogate()) {
            units = 2;
            length = 4;
        } else {
            // A lone surrogate is written as the three-byte replacement character.
            const char16_t u = c.unicode();
            length = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        end += units;
    }
    return name.left(end);
}

} // namespace

QString SafeFileName::component(const QString& name, const QString& extension)
{
    QString base = withSafeCharacters(name);
    const QString suffix =
        extension.isEmpty() ? QString() : withSafeCharacters(QLatin1Char('.') + extension);
    base = truncatedToBytes(base, kMaxBytes - suffix.toUtf8().size());
    if (isDotsOnly(base))
        base = standIn;
    return truncatedToBytes(base + suffix, kMaxBytes);
}

std::optional<QString> SafeFileName::pathInFolder(const QString& folder, const QString& name,
                                                  const QString& extension)
{
    const QString file = component(name, extension);
    const QString root = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + file);
    // Checked on the finished path as well, so a slip in the rules above cannot write elsewhere.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..") ||
        file.contains(QLatin1Char('/')) || QFileInfo(path).path() != root)
        return std::nullopt;
    return path;
}

} // namespace scrivlet
