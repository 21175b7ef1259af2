// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/plist/PropertyListGuard.h"

#include "platform/formats/plist/PlistPtr.h"

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// Limits wide enough for the 17 MiB case, so only the offset width decides whether the guard
// objects.
const PropertyListGuard::Limits kRoomy{qint64(64) << 20, 8, quint32(128) << 20, 128};

// A binary list of a dictionary holding `dataBytes` of data and a few small entries.
QByteArray binaryList(qsizetype dataBytes)
{
    // The list is written by libplist, so the guard sees the widths another writer chooses.
    PlistPtr dict(plist_new_dict());
    const QByteArray data(dataBytes, 'x');
    plist_dict_set_item(dict.get(), "data",
                        plist_new_data(data.constData(), uint64_t(data.size())));
    plist_dict_set_item(dict.get(), "name", plist_new_string("list"));
    plist_dict_set_item(dict.get(), "count", plist_new_uint(7));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict.get(), &out, &length);
    const PlistBuffer<char> owned(out);
    return QByteArray(out, qsizetype(length));
}

int offsetSizeOf(const QByteArray& list)
{
    return quint8(list[list.size() - 32 + 6]);
}

} // namespace

TEST(PropertyListGuard, TakesEveryOffsetWidthAWriterChooses)
{
    // The offset width grows with the list: one byte, two, then three past 64 KiB.
    const struct {
        qsizetype dataBytes;
        int offsetSize;
    } cases[] = {{10, 1}, {1000, 2}, {100000, 3}, {17 << 20, 4}};
    // Ten data bytes keep every offset under 256; 1000 pass 255, 100000 pass 65535, and 17 MiB
    // pass 2^24, giving widths one to four.
    for (const auto& c : cases) {
        const QByteArray list = binaryList(c.dataBytes);
        ASSERT_EQ(offsetSizeOf(list), c.offsetSize) << c.dataBytes;
        EXPECT_EQ(PropertyListGuard::check(list, kRoomy), QString()) << c.dataBytes;
    }
}

TEST(PropertyListGuard, RefusesOffsetWidthsNoListHas)
{
    // Zero and anything above eight are widths no list has; the guard must answer each with a
    // non-empty reason.
    for (const int width : {0, 9, 255}) {
        QByteArray list = binaryList(10);
        // Only the trailer byte changes, so the rest of the list stays valid.
        list[list.size() - 32 + 6] = char(width);
        EXPECT_FALSE(PropertyListGuard::check(list, kRoomy).isEmpty()) << width;
    }
}
