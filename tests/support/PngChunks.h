// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace scrivlet::test {

// The PNG without any pHYs chunk: Qt always writes one, and tests need files that state no
// density.
inline QByteArray withoutPhys(const QByteArray& png)
{
    QByteArray out = png.left(8);
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) != "pHYs")
            out += png.mid(at, 12 + length);
        at += 12 + length;
    }
    return out;
}

} // namespace scrivlet::test
