// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngChunk.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace scrivlet::PngChunk {

quint32 crc(QByteArrayView typeAndData)
{
    // zlib's crc32 is PNG's own; it takes at most UINT_MAX bytes at a time.
    uLong c = crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(typeAndData.data());
    for (qsizetype left = typeAndData.size(); left > 0;) {
        const auto n = uInt(std::min<qsizetype>(left, UINT_MAX));
        c = crc32(c, p, n);
        p += n;
        left -= n;
    }
    return quint32(c);
}

} // namespace scrivlet::PngChunk
