// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/uploads/LinkForms.h"

#include <QStringList>
#include <QUrl>

namespace scrivlet::LinkForms {

// General notation with up to 16 significant digits, for example 0.5 → "0.5" and 1.0/3 →
// "0.3333333333333333".
QString scaleText(double scale)
{
    return QString::asprintf("%.16g", scale);
}

QString withoutDl0(const QString& link)
{
    // A copy is made because QString::remove changes the string it is called on.
    QString out = link;
    return out.remove(QStringLiteral("?dl=0"));
}

QString directContentLink(const QString& link, const QString& webHost, const QString& directHost)
{
    QString out = link;
    return out.replace(QStringLiteral("://") + webHost, QStringLiteral("://") + directHost);
}

std::optional<QString> sharePageLink(const QString& base, QChar form, const QString& fileLink,
                                     double scale)
{
    if (base.isEmpty())
        return std::nullopt;
    const QStringList segments =
        QUrl(fileLink).path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return std::nullopt;
    const QString a = QString::fromLatin1(QUrl::toPercentEncoding(segments[segments.size() - 2]));
    const QString b = QString::fromLatin1(QUrl::toPercentEncoding(segments.last()));
    const QString start = base + QStringLiteral("/?") + form + u'=' + a + u'/' + b;
    // Exactly 1: any other scale, however close, is written out.
    if (scale == 1.0)
        return start + u'/';
    // No slash is written before "&s=": at scale 2 the result ends "…/Shot%201.png&s=2".
    return start + QStringLiteral("&s=") + scaleText(scale);
}

} // namespace scrivlet::LinkForms
