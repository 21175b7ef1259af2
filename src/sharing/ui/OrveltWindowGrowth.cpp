// SPDX-License-Identifier: GPL-3.0-or-later
#include "sharing/ui/OrveltWindowGrowth.h"

#include <algorithm>
#include <cmath>

namespace scrivlet::OrveltWindowGrowth {

namespace {

constexpr double kPadding = 20;
constexpr double kMargin = 10;

} // namespace

std::optional<Rect> grownFrame(const Rect& frame, double pageWidth, double pageHeight,
                               const std::optional<Rect>& visibleFrame)
{
    if (!(pageWidth > frame.width()) && !(pageHeight > frame.height()))
        return std::nullopt;
    if (!visibleFrame || visibleFrame->isEmpty())
        return std::nullopt;
    const Rect& visible = *visibleFrame;
    const double width = std::trunc(std::min(std::trunc(pageWidth + kPadding), visible.width()));
    const double height = std::trunc(std::min(std::trunc(pageHeight + kPadding), visible.height()));
    double x = frame.x() - (width - frame.width()) * 0.5;
    double y = frame.y() - (height - frame.height());
    // Near edges first, then the far ones: a window as large as the screen ends up against the
    // far edges rather than off them.
    x = std::max(x, visible.x() + kMargin);
    y = std::max(y, visible.y() + kMargin);
    if (y + height > visible.maxY() - kMargin)
        y = visible.maxY() - kMargin - height;
    if (x + width > visible.maxX() - kMargin)
        x = visible.maxX() - kMargin - width;
    return Rect(x, y, width, height);
}

} // namespace scrivlet::OrveltWindowGrowth
