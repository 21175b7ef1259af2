// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorConstants.h"

#include <Qt>

#include <optional>

namespace scrivlet {

struct GraphicClass;

// The kind of mark a press on empty canvas makes with `tool`; null for the tools that make no
// mark (none, crop, emoji, and any number the toolbar does not know: an abstract arrow would be
// an invisible mark nobody could select).
const GraphicClass* graphicClassForTool(Tool tool);

// The cursor over empty canvas while `tool` is current: the creation cursor of its mark kind, the
// crop's crosshair, or nullopt for a tool that makes nothing.
std::optional<Qt::CursorShape> creationCursorForTool(Tool tool);

} // namespace scrivlet
