// SPDX-License-Identifier: GPL-3.0-or-later
// The legacy colour archive: the colour setting and the "color" of every mark hold one, and both
// can come from anywhere (a settings file, a document). Any bytes must decode or be refused
// without a crash, and a colour that decodes must survive being written again, since that is
// what the next save does with it.
#include "FuzzSupport.h"

#include "platform/formats/archive/LegacyColorCodec.h"

#include <cmath>

using namespace scrivlet;

namespace {

bool isStoredComponent(double v)
{
    return std::isfinite(v) && v >= 0 && v <= 1;
}

QString describe(const Color& c)
{
    return QStringLiteral("(%1, %2, %3, %4) in space %5")
        .arg(c.red, 0, 'g', 17)
        .arg(c.green, 0, 'g', 17)
        .arg(c.blue, 0, 'g', 17)
        .arg(c.alpha, 0, 'g', 17)
        .arg(int(c.space));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Color> color = LegacyColorCodec::decode(fuzz::bytesOf(data, size));
    if (!color)
        return 0;
    const Color& c = *color;
    fuzz::require(isStoredComponent(c.red) && isStoredComponent(c.green) &&
                      isStoredComponent(c.blue) && isStoredComponent(c.alpha),
                  "a decoded colour has components in [0, 1]", describe(c));
    fuzz::require(!c.isWhiteSpace() || (c.red == c.green && c.green == c.blue),
                  "a decoded white keeps its level in red, green and blue", describe(c));

    const QByteArray again = LegacyColorCodec::encode(c);
    const std::optional<Color> reread = LegacyColorCodec::decode(again);
    fuzz::require(reread.has_value(), "what decodes can be written and read again",
                  describe(c) + QStringLiteral(" wrote ") + QString::fromLatin1(again.toHex()));
    fuzz::require(*reread == c, "a decoded colour reads back as the same colour",
                  describe(c) + QStringLiteral(" came back as ") + describe(*reread));
    fuzz::require(LegacyColorCodec::encode(*reread) == again,
                  "writing a colour read back gives the same bytes", describe(c));
    return 0;
}
