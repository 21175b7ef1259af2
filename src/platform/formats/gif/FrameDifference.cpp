// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/gif/FrameDifference.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace scrivlet {

namespace {

// 8-bit RGBX pixels read as one word: red in the lowest byte, the unused byte in the highest.
bool differs(uint32_t a, uint32_t b)
{
    if (a == b)
        return false;
    // Only the three low bytes (the colour channels) are compared, so pixels that differ only in
    // the unused high byte count as equal; a pixel differs when any one channel moves by more than
    // kTolerance.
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
    // When the whole row is byte-identical, the fast comparison skips the per-pixel scan.
    if (std::memcmp(now, shown, size_t(width) * sizeof(uint32_t)) == 0)
        return false;
    int x = 0;
    while (x < width && !differs(now[x], shown[x]))
        ++x;
    if (x == width)
        return false;
    int end = width - 1;
    // This scan cannot run past x, because pixel x is known to differ, so `end` stops at x at the
    // latest.
    while (!differs(now[end], shown[end]))
        --end;
    *first = x;
    *last = end;
    return true;
}

} // namespace

FrameDifference::Change FrameDifference::next(const QImage& frame)
{
    // The first frame, or a frame of a new size, is shown whole; the empty `changed` flags mean
    // every pixel of the area is new.
    if (m_shown.isNull() || m_shown.size() != frame.size()) {
        m_shown = frame.copy();
        return Change{frame.rect(), frame, {}};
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

    Change change;
    // The box spans from the first to the last changed row and from the leftmost to the rightmost
    // changed column, so unchanged pixels inside it are flagged 0 below.
    change.area = QRect(QPoint(left, top), QPoint(right, bottom));
    change.pixels = frame.copy(change.area);
    if (change.pixels.isNull())
        return change;
    // The flags are row-major over the area: the pixel (x, y) of the area is at y * width + x.
    change.changed.resize(size_t(change.area.width()) * size_t(change.area.height()));
    uint8_t* flag = change.changed.data();
    for (int y = 0; y < change.area.height(); ++y) {
        const uint32_t* now = row(frame, change.area.top() + y) + left;
        auto* shown = reinterpret_cast<uint32_t*>(m_shown.scanLine(change.area.top() + y)) + left;
        for (int x = 0; x < change.area.width(); ++x, ++flag) {
            *flag = differs(now[x], shown[x]) ? 1 : 0;
            // Only pixels beyond the tolerance are copied into m_shown, so later frames are
            // compared with what is shown. A slow drift therefore builds up against the shown
            // pixel until it passes kTolerance.
            if (*flag)
                shown[x] = now[x];
        }
    }
    return change;
}

} // namespace scrivlet
