// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

#include <optional>

namespace scrivlet {

// How the sign-in window grows to show its page, in y-up terms (origin bottom-left): it grows
// evenly left and right and downwards (its top edge stays put), to the page's size plus 20 but
// no larger than the visible part of its screen, then is kept 10 inside that part's edges.
//
// The window only grows when the page is larger in at least one direction; the other direction
// then takes the page's size too, which may shrink it. The limits are taken from the visible
// part where it lies, so a second screen or a panel at the left or bottom keeps the window on its
// own screen; with no screen at all there is nothing to measure against and it keeps its size.
namespace OrveltWindowGrowth {

// The window's new frame, or none when it keeps its frame.
std::optional<Rect> grownFrame(const Rect& frame, double pageWidth, double pageHeight,
                               const std::optional<Rect>& visibleFrame);

} // namespace OrveltWindowGrowth

} // namespace scrivlet
