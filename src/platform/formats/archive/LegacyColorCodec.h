// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Color.h"

#include <QByteArray>

#include <optional>

// The colour setting (and the "color" key of a document) holds one colour written by the old
// non-keyed object archiver of macOS: a "streamtyped" stream with a single NSColor in it. We
// only ever need that one object, so instead of a general stream reader this is a small codec
// that writes exactly the bytes the archiver writes and reads them back with every step checked.
//
// The stream stores each component as a 32-bit float, so components pass through single
// precision: decode(encode(c)) gives c's components rounded to the nearest float.
namespace scrivlet::LegacyColorCodec {

// The archive of one colour. Components are clamped to [0, 1] first and NaN is written as 0, so
// the output is always something decode() accepts. sRGB and generic RGB colours are written as
// calibrated RGB: the old format has no kind for them and no colour management happens here.
// White colours are written as white level (the red component) and alpha.
QByteArray encode(const Color& c);

// The colour in an archive, or nullopt when the data is malformed, truncated, has trailing
// bytes, holds another class, or holds a colour kind we do not support (CMYK, named, pattern,
// big-endian streams). Non-finite components are rejected; finite components outside [0, 1]
// are clamped, as the drawing code cannot use them anyway.
std::optional<Color> decode(const QByteArray& data);

} // namespace scrivlet::LegacyColorCodec
