// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstring>

namespace scrivlet::test {

// Replaces the big-endian 4-byte real `from` (which must occur once) in a binary property list
// with `to`: the archiver refuses to write a non-finite number, so a hostile one is put in
// afterwards.
inline QByteArray patchFloat(QByteArray bytes, float from, float to)
{
    const auto bigEndian = [](float f) {
        quint32 u = 0;
        std::memcpy(&u, &f, sizeof u);
        QByteArray b(5, '\x22'); // marker of a 4-byte real
        for (int i = 0; i < 4; ++i)
            b[4 - i] = char((u >> (8 * i)) & 0xff);
        return b;
    };
    const QByteArray needle = bigEndian(from);
    const qsizetype at = bytes.indexOf(needle);
    EXPECT_GE(at, 0);
    EXPECT_EQ(bytes.indexOf(needle, at + 1), -1);
    if (at >= 0)
        bytes.replace(at, needle.size(), bigEndian(to));
    return bytes;
}

} // namespace scrivlet::test
