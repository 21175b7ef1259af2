// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qt>

#include <optional>

namespace scrivlet {

struct GraphicClass;

// The tools of the editor. The numbers are the tags of the toolbar's tool items and are reported
// and compared as integers, so they never change. A tool that makes marks takes its number from
// its kind's descriptor (GraphicClass::toolNumber); the names below are those the editor's code
// refers to. A number of no tool is "no known tool" and creates nothing (see toolFromNumber).
enum class Tool : int {
    None = -1,
    Arrow = 0,
    Line = 1,
    RectangleOverlay = 2,
    OvalOverlay = 3,
    Rectangle = 4,
    Oval = 5,
    Pen = 6,
    Text = 7,
    Pixelate = 8,
    Crop = 9,
    // The emoji button carries this tag but never becomes the current tool: an emoji arrives as
    // text (see notifications::createEmojiText).
    Emoji = 11,
};

// The tool a stored or received number names: a registered kind's (MarkKinds), the crop or the
// emoji button's. Numbers of no tool give Tool::None, so a stray tag can never create an
// invisible mark of the abstract arrow kind.
Tool toolFromNumber(int number);

constexpr int toolNumber(Tool tool)
{
    return int(tool);
}

// The kind of mark a press on empty canvas makes with `tool`; null for the tools that make no
// mark (none, crop, emoji, and any number the toolbar does not know: an abstract arrow would be
// an invisible mark nobody could select).
const GraphicClass* graphicClassForTool(Tool tool);

// The cursor over empty canvas while `tool` is current: the creation cursor of its mark kind, the
// crop's crosshair, or nullopt for a tool that makes nothing.
std::optional<Qt::CursorShape> creationCursorForTool(Tool tool);

} // namespace scrivlet
