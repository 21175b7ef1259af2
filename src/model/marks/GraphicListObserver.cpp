// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/GraphicListObserver.h"

namespace scrivlet {

namespace {

// Keeps only the entries that object<Graphic>() turns into a mark and skips the others; a value
// that is no list gives an empty list.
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

GraphicListObserver::~GraphicListObserver() = default;

void GraphicListObserver::follow(Observable& owner, const QString& listKey, Handlers handlers)
{
    // Stopping first releases the marks of an earlier list without a removed report. With initial
    // set, the observation calls listChanged at once as a plain setting, so the marks the list
    // holds now reach the inserted handler.
    stop();
    m_handlers = std::move(handlers);
    m_listObservation = owner.observe(
        listKey, [this](const Change& change) { listChanged(change); },
        ObserveOptions{.initial = true});
}

void GraphicListObserver::stop()
{
    // The list observation ends first, so no list change can arrive while the mark watches are
    // torn down.
    m_listObservation.reset();
    // Moved out first: ending an observation must not run inside the map's clear.
    auto ended = std::move(m_marks);
    // The moved-from map is valid but unspecified, and clear makes it empty. The watches in
    // `ended` end when it leaves scope, and by then a callback finds no mark.
    m_marks.clear();
}

std::shared_ptr<Graphic> GraphicListObserver::watched(const Graphic* graphic) const
{
    // Looks the mark up by its address and answers the owning pointer its Watch keeps.
    const auto it = m_marks.find(graphic);
    return it == m_marks.end() ? nullptr : it->second.graphic;
}

void GraphicListObserver::listChanged(const Change& change)
{
    // Prior announcements are skipped, so the handlers only ever see changes that happened.
    if (change.isPrior)
        return;
    // A plain setting (the initial call) replaces nothing; removal and replacement carry the
    // marks that left.
    if (change.kind == ChangeKind::Removal || change.kind == ChangeKind::Replacement) {
        const GraphicList removed = marksIn(change.oldValue);
        stopWatching(removed);
        if (m_handlers.removed && !removed.empty())
            m_handlers.removed(removed);
    }
    // Removals are handled before insertions. If a replacement carries the same mark in both old
    // and new values, it is let go and then watched afresh; the reverse order would erase the new
    // watch.
    if (change.kind != ChangeKind::Removal) {
        const GraphicList inserted = marksIn(change.newValue);
        startWatching(inserted);
        if (m_handlers.inserted && !inserted.empty())
            m_handlers.inserted(inserted);
    }
}

void GraphicListObserver::startWatching(const GraphicList& graphics)
{
    for (const auto& mark : graphics) {
        Graphic* g = mark.get();
        // operator[] makes the entry if needed. Assigning a fresh Watch ends any earlier watch of
        // the same address, so a mark reported twice is watched once.
        Watch& watch = m_marks[g];
        watch = Watch{};
        watch.graphic = mark;
        if (m_handlers.keysOf) {
            for (const QString& key : m_handlers.keysOf(*g))
                watchKey(watch, key);
        }
        if (!m_handlers.keysChangedKey.isEmpty()) {
            // The lambda captures the raw pointer. This works because the Watch holds the
            // shared_ptr and this observation ends with the Watch.
            watch.keysChanged = g->observe(m_handlers.keysChangedKey, [this, g](const Change& c) {
                if (!c.isPrior)
                    keysChanged(g);
            });
        }
    }
}

void GraphicListObserver::stopWatching(const GraphicList& graphics)
{
    for (const auto& mark : graphics) {
        // Moved out first: ending an observation must not run inside the map's erase.
        auto it = m_marks.find(mark.get());
        // A mark that was never watched is skipped.
        if (it == m_marks.end())
            continue;
        // `ended` is destroyed at the end of each pass, after the erase, so its observations end
        // outside the map operation.
        Watch ended = std::move(it->second);
        m_marks.erase(it);
    }
}

void GraphicListObserver::watchKey(Watch& watch, const QString& key)
{
    Graphic* g = watch.graphic.get();
    // Assigning to keys[key] replaces any observation that key already had.
    watch.keys[key] = g->observe(key, [this, g](const Change& change) {
        if (!change.isPrior && m_handlers.changed)
            m_handlers.changed(*g, change);
    });
}

void GraphicListObserver::keysChanged(const Graphic* graphic)
{
    auto it = m_marks.find(graphic);
    // The mark may have left the list already; without keysOf there is no list of keys to compare
    // with.
    if (it == m_marks.end() || !m_handlers.keysOf)
        return;
    Watch& watch = it->second;
    const QStringList now = m_handlers.keysOf(*graphic);
    // Erasing an entry destroys its Observation. Keys still named keep their running observation.
    // For example, watching {color, size} when keysOf now names {size, points} drops color, keeps
    // size and adds points.
    for (auto k = watch.keys.begin(); k != watch.keys.end();) {
        if (!now.contains(k->first))
            k = watch.keys.erase(k);
        else
            ++k;
    }
    for (const QString& key : now) {
        if (!watch.keys.contains(key))
            watchKey(watch, key);
    }
}

} // namespace scrivlet
