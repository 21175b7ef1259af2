// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/GraphicsObserver.h"

#include "model/ModelConstants.h"
#include "model/document/Document.h"

namespace scrivlet {

GraphicsObserver::~GraphicsObserver() = default;

// Any earlier observation ends here first, so moving to another document never leaves the old
// document's marks reporting into the new handlers.
void GraphicsObserver::observe(Document& document, Handlers handlers)
{
    stop();
    m_handlers = std::move(handlers);
    GraphicListObserver::Handlers follow;
    // Only these two keys are followed for each mark, which is why markChanged can treat every key
    // other than the bounds key as a contents change.
    follow.keysOf = [](const Graphic&) {
        return QStringList{keys::drawingBounds, keys::drawingContents};
    };
    follow.changed = [this](const Graphic& graphic, const Change& change) {
        markChanged(graphic, change);
    };
    follow.inserted = [this](const GraphicList& inserted) {
        if (m_handlers.inserted)
            m_handlers.inserted(inserted);
    };
    follow.removed = [this](const GraphicList& removed) {
        if (m_handlers.removed)
            m_handlers.removed(removed);
    };
    m_marks.follow(document, keys::graphics, std::move(follow));
}

void GraphicsObserver::stop()
{
    m_marks.stop();
}

void GraphicsObserver::markChanged(const Graphic& graphic, const Change& change)
{
    if (change.key == keys::drawingBounds) {
        if (!m_handlers.boundsChanged)
            return;
        // A missing old or new rectangle is passed on as an empty Rect, so the handler always
        // receives two rectangles.
        const Rect* before = change.oldValue.rect();
        const Rect* after = change.newValue.rect();
        m_handlers.boundsChanged(graphic, before ? *before : Rect(), after ? *after : Rect());
    } else if (m_handlers.contentsChanged) {
        m_handlers.contentsChanged(graphic);
    }
}

} // namespace scrivlet
