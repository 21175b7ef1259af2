// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/MarkKinds.h"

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

// The function-local static is built on first use, so it does not depend on the order in which
// static objects of other files start. It is mutable so that add and remove can change it.
std::vector<MarkKinds::Kind>& registry()
{
    // One line per kind. Documents list their allowed classes in this order.
    static std::vector<MarkKinds::Kind> kinds{
        MarkKinds::kindOf<ArrowNormal>(),
        MarkKinds::kindOf<ArrowLine>(),
        MarkKinds::kindOf<ShapeRectangle>(),
        MarkKinds::kindOf<ShapeCircle>(),
        MarkKinds::kindOf<OverlayRectangle>(),
        MarkKinds::kindOf<OverlayCircle>(),
        MarkKinds::kindOf<Pen>(),
        MarkKinds::kindOf<Pixelate>(),
        MarkKinds::kindOf<Text>(),
    };
    return kinds;
}

} // namespace

const std::vector<MarkKinds::Kind>& MarkKinds::all()
{
    return registry();
}

const MarkKinds::Kind* MarkKinds::named(const QString& name)
{
    // Returns the first match; add keeps names unique, so there is at most one.
    for (const Kind& kind : registry())
        if (kind.graphicClass->name == name)
            return &kind;
    return nullptr;
}

const GraphicClass* MarkKinds::forTool(int toolNumber)
{
    // A negative number means no tool. Without this test, -1 would match every kind that has no
    // tool.
    if (toolNumber < 0)
        return nullptr;
    for (const Kind& kind : registry())
        if (kind.graphicClass->toolNumber == toolNumber)
            return kind.graphicClass;
    return nullptr;
}

bool MarkKinds::add(const Kind& kind)
{
    // Refuses a kind that lacks a descriptor or a factory, or that clashes in name or tool number.
    // Because forTool answers null for -1, any number of kinds without a tool can be added.
    if (!kind.graphicClass || !kind.makeBare || named(kind.graphicClass->name) ||
        forTool(kind.graphicClass->toolNumber))
        return false;
    registry().push_back(kind);
    return true;
}

void MarkKinds::remove(const GraphicClass& graphicClass)
{
    // Kinds are matched by descriptor address, not by name.
    std::erase_if(registry(), [&](const Kind& kind) { return kind.graphicClass == &graphicClass; });
}

} // namespace scrivlet
