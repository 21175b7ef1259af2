// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "model/marks/GraphicListObserver.h"

#include <functional>

namespace scrivlet {

class Document;

// Watches one document's marks for the canvas: the marks that come and go in "graphics", and for
// every mark present its "drawingBounds" (with the old rectangle, computed before the change)
// and "drawingContents". Only what changes is reported, so the canvas repaints the old and the
// new place of a mark and nothing else.
class GraphicsObserver {
public:
    struct Handlers {
        // Marks left the document. Their observation has already ended.
        std::function<void(const GraphicList& removed)> removed;
        // Marks entered the document (also every mark present when observing starts).
        std::function<void(const GraphicList& inserted)> inserted;
        std::function<void(const Graphic& graphic, const Rect& oldBounds, const Rect& newBounds)>
            boundsChanged;
        std::function<void(const Graphic& graphic)> contentsChanged;
    };

    GraphicsObserver() = default;
    ~GraphicsObserver();
    GraphicsObserver(const GraphicsObserver&) = delete;
    GraphicsObserver& operator=(const GraphicsObserver&) = delete;

    // Starts observing `document` (ending any earlier observation); the marks it holds are
    // reported as inserted at once.
    void observe(Document& document, Handlers handlers);
    // Ends every observation, reporting nothing.
    void stop();

    bool isObserving(const Graphic* graphic) const { return m_marks.isObserving(graphic); }

private:
    void markChanged(const Graphic& graphic, const Change& change);

    Handlers m_handlers;
    GraphicListObserver m_marks;
};

} // namespace scrivlet
