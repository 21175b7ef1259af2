// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/interaction/CanvasServices.h"
#include "editor/interaction/CanvasSurface.h"

namespace scrivlet {

// The whole canvas around the gestures: its view surface and its editing services. The gesture
// logic (CanvasInteraction) talks to this instead of a QWidget, so the whole state machine runs
// on scripted events in tests with a small fake; the canvas controller implements it for real.
// Parts that need only one side (the selection needs only the services) take only that side.
class CanvasHost : public CanvasSurface, public CanvasServices {
public:
    ~CanvasHost() override = default;
};

} // namespace scrivlet
