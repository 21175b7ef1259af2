// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/CropCommit.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/content/Video.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/framework/undo/UndoManager.h"

namespace scrivlet {

void CropCommit::commit(Document& document, const Rect& rect,
                        const std::function<void(Size)>& setCanvasSize)
{
    UndoManager& undo = document.undoManager();
    // Every change below sits in one group, so a single undo restores the picture, the crop
    // rectangle, the canvas size and the marks together.
    undo.beginUndoGrouping();

    IndexSet removed;
    GraphicList kept;
    const GraphicList& graphics = document.graphics();
    for (size_t i = 0; i < graphics.size(); ++i) {
        const auto& g = graphics[i];
        // A mark is kept only when both tests pass; every other mark's index is noted for removal.
        if (g->drawingBounds().intersects(rect) && g->isContentsInRect(rect))
            kept.push_back(g);
        else
            removed.add(i);
    }
    if (Image* image = document.image())
        image->cropToRect(rect);
    if (Video* video = document.video())
        video->setCropRect(rect);
    // standardized() makes a rectangle drawn leftward or downward report a positive size.
    if (setCanvasSize)
        setCanvasSize(rect.standardized().size);
    for (const auto& g : kept)
        g->translateWithDelta({-rect.x(), -rect.y()}, {0, 0});
    // Removal comes last, as one call for all the dropped marks.
    if (!removed.isEmpty())
        document.removeGraphicsAtIndexes(removed);

    undo.setActionName(undoNames::crop);
    undo.endUndoGrouping();
}

} // namespace scrivlet
