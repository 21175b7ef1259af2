// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/image/PngRows.h"

#include <QtEndian>

#include <cstring>

namespace scrivlet::png {

namespace {

// Whether a grey sample is the one the tRNS chunk makes transparent.
bool keyMatches(const Layout& l, int sample)
{
    return l.hasKey && l.key[0] == sample;
}

uint8_t paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = int(a) + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// One pixel of `Step` bytes (at most 4) in the low lanes of a word, first byte lowest, and back.
// Four bytes are one load; fewer go byte by byte, since a three-byte memcpy goes through the stack.
template <int Step> uint32_t loadPixel(const uint8_t* p)
{
    uint32_t v = 0;
    if constexpr (Step == 4) {
        std::memcpy(&v, p, 4);
        return qFromLittleEndian(v);
    }
#pragma GCC unroll 4
    for (int k = 0; k < Step; ++k)
        v |= uint32_t(p[k]) << (8 * k);
    return v;
}

template <int Step> void storePixel(uint8_t* p, uint32_t v)
{
    if constexpr (Step == 4) {
        v = qToLittleEndian(v);
        std::memcpy(p, &v, 4);
        return;
    }
#pragma GCC unroll 4
    for (int k = 0; k < Step; ++k)
        p[k] = uint8_t(v >> (8 * k));
}

// Lane-wise a + b and floor((a + b) / 2), modulo 256 in each byte.
uint32_t addLanes(uint32_t a, uint32_t b)
{
    return ((a & 0x7f7f7f7fu) + (b & 0x7f7f7f7fu)) ^ ((a ^ b) & 0x80808080u);
}

uint32_t averageLanes(uint32_t a, uint32_t b)
{
    return (a & b) + (((a ^ b) & 0xfefefefeu) >> 1);
}

// Undoes one row's filter. `prev` is the unfiltered row above (zeros for the first row); `n` is a
// whole number of steps. The pixel to the left is kept in a register, all its bytes at once:
// read back from memory byte by byte, each would wait for the store before it.
template <int Step>
bool unfilterRow(uint8_t filter, const uint8_t* in, const uint8_t* prev, uint8_t* out, qsizetype n)
{
    uint32_t left = 0;
    uint32_t upLeft = 0;
    switch (filter) {
    case 0:
        std::memcpy(out, in, size_t(n));
        return true;
    case 1:
        for (qsizetype i = 0; i < n; i += Step) {
            left = addLanes(loadPixel<Step>(in + i), left);
            storePixel<Step>(out + i, left);
        }
        return true;
    case 2:
        for (qsizetype i = 0; i < n; ++i)
            out[i] = uint8_t(in[i] + prev[i]);
        return true;
    case 3:
        for (qsizetype i = 0; i < n; i += Step) {
            left = addLanes(loadPixel<Step>(in + i), averageLanes(left, loadPixel<Step>(prev + i)));
            storePixel<Step>(out + i, left);
        }
        return true;
    case 4:
        for (qsizetype i = 0; i < n; i += Step) {
            const uint32_t x = loadPixel<Step>(in + i);
            const uint32_t up = loadPixel<Step>(prev + i);
            uint32_t result = 0;
#pragma GCC unroll 4
            for (int lane = 0; lane < 8 * Step; lane += 8) {
                const uint8_t predicted =
                    paeth(uint8_t(left >> lane), uint8_t(up >> lane), uint8_t(upLeft >> lane));
                result |= uint32_t(uint8_t((x >> lane) + predicted)) << lane;
            }
            storePixel<Step>(out + i, result);
            left = result;
            upLeft = up;
        }
        return true;
    default:
        return false;
    }
}

// Most pixels of a capture are opaque, and the margins of a window's shadow wholly clear.
inline QRgb premultiplied(int r, int g, int b, int a)
{
    const QRgb c = qRgba(r, g, b, a);
    return a == 255 ? c : a == 0 ? 0 : qPremultiply(c);
}

} // namespace

bool unfilter(int step, uint8_t filter, const uint8_t* in, const uint8_t* prev, uint8_t* out,
              qsizetype n)
{
    switch (step) {
    case 1:
        return unfilterRow<1>(filter, in, prev, out, n);
    case 2:
        return unfilterRow<2>(filter, in, prev, out, n);
    case 3:
        return unfilterRow<3>(filter, in, prev, out, n);
    default:
        return unfilterRow<4>(filter, in, prev, out, n);
    }
}

// Converts one unfiltered row into bitmap pixels. Answers the largest palette index it met.
int convertRow(const Layout& l, const uint8_t* in, QRgb* out)
{
    const int width = int(l.header.width);
    const int depth = l.header.depth;
    switch (l.header.colorType) {
    case Rgb:
        if (!l.hasKey) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = qRgb(in[0], in[1], in[2]);
            return 0;
        }
        for (int x = 0, r = l.key[0], g = l.key[1], b = l.key[2]; x < width; ++x, in += 3) {
            const bool clear = in[0] == r && in[1] == g && in[2] == b;
            out[x] = clear ? 0 : qRgb(in[0], in[1], in[2]);
        }
        return 0;
    case Rgba:
        for (int x = 0; x < width; ++x, in += 4)
            out[x] = premultiplied(in[0], in[1], in[2], in[3]);
        return 0;
    case GreyAlpha:
        for (int x = 0; x < width; ++x, in += 2)
            out[x] = premultiplied(in[0], in[0], in[0], in[1]);
        return 0;
    case Grey: {
        const int mask = (1 << depth) - 1;
        const int scale = 255 / mask;
        for (int x = 0; x < width; ++x) {
            const int bit = x * depth;
            const int sample = (in[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
            const int v = sample * scale;
            out[x] = keyMatches(l, sample) ? 0 : qRgb(v, v, v);
        }
        return 0;
    }
    default: { // Palette
        const int mask = (1 << depth) - 1;
        int largest = 0;
        for (int x = 0; x < width; ++x) {
            const int bit = x * depth;
            const int index = (in[bit >> 3] >> (8 - depth - (bit & 7))) & mask;
            largest = std::max(largest, index);
            out[x] = l.palette[index];
        }
        return largest;
    }
    }
}

} // namespace scrivlet::png
