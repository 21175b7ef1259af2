// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <optional>

namespace scrivlet::PngChunk {

// A PNG chunk's checksum: the CRC-32 of its type and data (the four type bytes and then the data,
// without the length before them), which follows them in the file.
quint32 crc(QByteArrayView typeAndData);

// A whole chunk: its length, type, data and checksum.
QByteArray make(QByteArrayView type, QByteArrayView data);

// `png` stating a density of `dotsPerMeterX` × `dotsPerMeterY` in its pHYs chunk: the same bytes
// when it already does, else with the chunk's data replaced (or a chunk put after the header when
// it has none). Every other byte stays as it was. Nullopt when `png` is not a PNG file whose
// chunks can be walked up to the image data.
std::optional<QByteArray> withDensity(const QByteArray& png, int dotsPerMeterX, int dotsPerMeterY);

} // namespace scrivlet::PngChunk
