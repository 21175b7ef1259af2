// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/GraphicsObserver.h"

#include "model/ModelConstants.h"
#include "model/document/Document.h"

namespace scrivlet {

namespace {

GraphicList marksIn(const Value& value)
{
    GraphicList marks;
    if (const auto* list = value.list()) {
        marks.reserve(list->size());
        for (const Value& v : *list) {
            if (auto mark = v.object<Graphic>())
                marks.push_back(std::move(mark));
        }
    }
    return marks;
}

} // namespace

GraphicsObserver::~GraphicsObserver() = default;

void GraphicsObserver::observe(Document& document, Handlers handlers)
{
    stop();
    m_handlers = std::move(handlers);
    m_graphicsObservation = document.observe(
        keys::graphics, [this](const Change& change) { graphicsChanged(change); },
        ObserveOptions{.initial = true});
}

void GraphicsObserver::stop()
{
    m_graphicsObservation.reset();
    m_marks.clear();
}

void GraphicsObserver::graphicsChanged(const Change& change)
{
    if (change.isPrior)
        return;
    // A plain setting (the initial call) replaces nothing; removal and replacement carry the
    // marks that left.
    if (change.kind == ChangeKind::Removal || change.kind == ChangeKind::Replacement) {
        const GraphicList removed = marksIn(change.oldValue);
        stopObservingGraphics(removed);
        if (m_handlers.removed && !removed.empty())
            m_handlers.removed(removed);
    }
    if (change.kind != ChangeKind::Removal) {
        const GraphicList inserted = marksIn(change.newValue);
        startObservingGraphics(inserted);
        if (m_handlers.inserted && !inserted.empty())
            m_handlers.inserted(inserted);
    }
}

void GraphicsObserver::startObservingGraphics(const GraphicList& graphics)
{
    for (const auto& mark : graphics) {
        Graphic* g = mark.get();
        std::vector<Observation>& observations = m_marks[g];
        observations.clear();
        observations.push_back(g->observe(keys::drawingBounds, [this, g](const Change& change) {
            if (change.isPrior || !m_handlers.boundsChanged)
                return;
            const Rect* before = change.oldValue.rect();
            const Rect* after = change.newValue.rect();
            m_handlers.boundsChanged(*g, before ? *before : Rect(), after ? *after : Rect());
        }));
        observations.push_back(g->observe(keys::drawingContents, [this, g](const Change& change) {
            if (!change.isPrior && m_handlers.contentsChanged)
                m_handlers.contentsChanged(*g);
        }));
    }
}

void GraphicsObserver::stopObservingGraphics(const GraphicList& graphics)
{
    for (const auto& mark : graphics)
        m_marks.erase(mark.get());
}

} // namespace scrivlet
