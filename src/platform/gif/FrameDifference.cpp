// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gif/FrameDifference.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace scrivlet {

namespace {

// 8-bit RGBX and RGBA pixels read as one word: red in the lowest byte on any byte order Qt
// supports for these formats, alpha (or the unused byte) in the highest.
constexpr uint32_t kTransparent = 0;

bool differs(uint32_t a, uint32_t b)
{
    if (a == b)
        return false;
    for (int shift = 0; shift < 24; shift += 8) {
        const int channelA = int((a >> shift) & 0xff);
        const int channelB = int((b >> shift) & 0xff);
        if (std::abs(channelA - channelB) > FrameDifference::kTolerance)
            return true;
    }
    return false;
}

const uint32_t* row(const QImage& image, int y)
{
    return reinterpret_cast<const uint32_t*>(image.constScanLine(y));
}

// The columns [first, last] of the pixels on row y that differ; false when none does.
bool changedSpan(const uint32_t* now, const uint32_t* shown, int width, int* first, int* last)
{
    if (std::memcmp(now, shown, size_t(width) * sizeof(uint32_t)) == 0)
        return false;
    int x = 0;
    while (x < width && !differs(now[x], shown[x]))
        ++x;
    if (x == width)
        return false;
    int end = width - 1;
    while (!differs(now[end], shown[end]))
        --end;
    *first = x;
    *last = end;
    return true;
}

} // namespace

FrameDifference::Change FrameDifference::next(const QImage& frame)
{
    if (m_shown.isNull() || m_shown.size() != frame.size()) {
        m_shown = frame.copy();
        return Change{frame.rect(), frame, false};
    }
    const int width = frame.width();
    int top = -1;
    int bottom = -1;
    int left = width;
    int right = -1;
    for (int y = 0; y < frame.height(); ++y) {
        int first = 0;
        int last = 0;
        if (!changedSpan(row(frame, y), row(m_shown, y), width, &first, &last))
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return Change{};

    const QRect area(QPoint(left, top), QPoint(right, bottom));
    QImage pixels(area.size(), QImage::Format_RGBA8888);
    if (pixels.isNull())
        return Change{area, pixels, true};
    for (int y = 0; y < area.height(); ++y) {
        const uint32_t* now = row(frame, area.top() + y) + left;
        auto* shown = reinterpret_cast<uint32_t*>(m_shown.scanLine(area.top() + y)) + left;
        auto* out = reinterpret_cast<uint32_t*>(pixels.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            if (differs(now[x], shown[x])) {
                out[x] = now[x];
                shown[x] = now[x];
            } else {
                out[x] = kTransparent;
            }
        }
    }
    return Change{area, pixels, true};
}

} // namespace scrivlet
