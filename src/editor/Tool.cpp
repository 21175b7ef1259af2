// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Tool.h"

#include "editor/interaction/CropTarget.h"
#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"

namespace scrivlet {

const GraphicClass* graphicClassForTool(Tool tool)
{
    switch (tool) {
    case Tool::Arrow:
        return &ArrowNormal::descriptor();
    case Tool::Line:
        return &ArrowLine::descriptor();
    case Tool::RectangleOverlay:
        return &OverlayRectangle::descriptor();
    case Tool::OvalOverlay:
        return &OverlayCircle::descriptor();
    case Tool::Rectangle:
        return &ShapeRectangle::descriptor();
    case Tool::Oval:
        return &ShapeCircle::descriptor();
    case Tool::Pen:
        return &Pen::descriptor();
    case Tool::Text:
        return &Text::descriptor();
    case Tool::Pixelate:
        return &Pixelate::descriptor();
    case Tool::None:
    case Tool::Crop:
    case Tool::Emoji:
        break;
    }
    return nullptr;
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
