// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ToolbarEntries.h"

#include "model/marks/ArrowLine.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/OverlayCircle.h"
#include "model/marks/OverlayRectangle.h"
#include "model/marks/Pen.h"
#include "model/marks/Pixelate.h"
#include "model/marks/ShapeCircle.h"
#include "model/marks/ShapeRectangle.h"
#include "model/marks/Text.h"

#include <algorithm>

namespace scrivlet {

namespace {

// Built on first use and changed only by add and remove; the order of the lines is the order of a
// pop-up item's variants.
std::vector<ToolbarEntries::Entry>& entries()
{
    // One line per kind: the item, the name, a toggle item's tooltip and the picture.
    static std::vector<ToolbarEntries::Entry> list{
        {&ArrowNormal::descriptor(), "arrowTool", "Arrow", {}, "Toolbar Arrow"},
        {&ArrowLine::descriptor(), "arrowTool", "Line", {}, "Toolbar Line"},
        {&ShapeRectangle::descriptor(), "shapeTool", "Rectangle", {}, "Toolbar Rectangle"},
        {&ShapeCircle::descriptor(), "shapeTool", "Oval", {}, "Toolbar Oval"},
        {&OverlayRectangle::descriptor(),
         "overlayTool",
         "Rectangle Overlay",
         {},
         "Toolbar Rectangle Overlay"},
        {&OverlayCircle::descriptor(), "overlayTool", "Oval Overlay", {}, "Toolbar Oval Overlay"},
        {&Text::descriptor(), "textTool", "Text", "Text (T)", "Toolbar Text"},
        {&Pixelate::descriptor(), "pixelateTool", "Pixelate", "Pixelate (B)", "Toolbar Pixelate"},
        {&Pen::descriptor(), "penTool", "Pen", "Pen (P)", "Toolbar Pen"},
    };
    // forKind, forItem and withPicture hand out pointers into this vector, so a later add or
    // remove can invalidate them.
    return list;
}

} // namespace

const std::vector<ToolbarEntries::Entry>& ToolbarEntries::all()
{
    return entries();
}

const ToolbarEntries::Entry* ToolbarEntries::forKind(const GraphicClass& graphicClass)
{
    // Matched by descriptor address, not by name.
    for (const Entry& entry : entries())
        if (entry.graphicClass == &graphicClass)
            return &entry;
    return nullptr;
}

std::vector<const ToolbarEntries::Entry*> ToolbarEntries::forItem(const QString& item)
{
    std::vector<const Entry*> found;
    for (const Entry& entry : entries())
        if (entry.item == item)
            found.push_back(&entry);
    return found;
}

const ToolbarEntries::Entry* ToolbarEntries::withPicture(const QString& image)
{
    for (const Entry& entry : entries())
        if (entry.picture && entry.image == image)
            return &entry;
    return nullptr;
}

bool ToolbarEntries::add(Entry entry)
{
    // Refuses a null kind and a kind already listed, so each kind has at most one entry.
    if (!entry.graphicClass || forKind(*entry.graphicClass))
        return false;
    // Appended, so a new variant of a shared item comes after the existing ones.
    entries().push_back(std::move(entry));
    return true;
}

void ToolbarEntries::remove(const GraphicClass& graphicClass)
{
    // Takes out every entry of the kind; nothing happens when it has none.
    std::erase_if(entries(),
                  [&](const Entry& entry) { return entry.graphicClass == &graphicClass; });
}

} // namespace scrivlet
