// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/GraphicClass.h"

#include <algorithm>

namespace scrivlet {

// A linear search of hiddenHandles; any index not listed, including -1 or one at or past
// numberOfHandles, answers false.
bool GraphicClass::isHiddenHandle(int index) const
{
    return std::find(hiddenHandles.begin(), hiddenHandles.end(), index) != hiddenHandles.end();
}

// Every other field is copied, so the name, handles, cursor, keys and create stay those of the
// descriptor it is called on.
GraphicClass GraphicClass::withTool(int number, const QString& usage, DrawingPass pass) const
{
    GraphicClass cls = *this;
    cls.toolNumber = number;
    cls.usageName = usage;
    cls.drawingPass = pass;
    return cls;
}

} // namespace scrivlet
