// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace scrivlet {

// What the press of the gesture in progress does, and so what its drags and its release do.
// Chosen once per press; None between gestures and after a press that did all its work.
enum class PanType : std::uint8_t {
    None = 0,
    // A new mark follows the pointer; the release keeps it ("Add <Class>") or takes it back.
    CreateMark = 1,
    // One mark is resized by a handle; the release names the step "Resize".
    ResizeMark = 2,
    // The selected marks move together; the release names the step "Move".
    MoveMarks = 3,
    // A Shift-drag rubber band selects exactly the marks it touches.
    RubberBand = 4,
    // A new crop rectangle follows the pointer; a too-small one is dropped on release.
    CreateCrop = 5,
    ResizeCrop = 6,
    MoveCrop = 7,
};

} // namespace scrivlet
