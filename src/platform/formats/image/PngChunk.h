// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace scrivlet::PngChunk {

// A PNG chunk's checksum: the CRC-32 of its type and data (the four type bytes and then the data,
// without the length before them), which follows them in the file.
quint32 crc(QByteArrayView typeAndData);

} // namespace scrivlet::PngChunk
