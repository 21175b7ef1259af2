// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Tool.h"

#include "editor/interaction/CropTarget.h"
#include "model/marks/MarkKinds.h"

namespace scrivlet {

Tool toolFromNumber(int number)
{
    if (number == int(Tool::Crop) || number == int(Tool::Emoji) || MarkKinds::forTool(number))
        return Tool(number);
    return Tool::None;
}

const GraphicClass* graphicClassForTool(Tool tool)
{
    // A kind can never take the crop's or the emoji button's number from them.
    if (tool == Tool::Crop || tool == Tool::Emoji)
        return nullptr;
    return MarkKinds::forTool(toolNumber(tool));
}

std::optional<Qt::CursorShape> creationCursorForTool(Tool tool)
{
    if (tool == Tool::Crop)
        return CropTarget::kCreationCursor;
    if (const GraphicClass* cls = graphicClassForTool(tool))
        return cls->creationCursor;
    return std::nullopt;
}

} // namespace scrivlet
