// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/base/core/Observable.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

namespace scrivlet {

// Follows the marks of a to-many key (a document's "graphics") and watches chosen keys of every
// mark in it: marks that arrive are watched, marks that leave are let go, and each change of a
// watched key is handed on after it happened. The undo recorder and the canvas both listen to the
// marks this way; they differ only in the keys they watch and what they do with a change.
//
// The watched keys may depend on the mark and may change with it: when `keysChangedKey` is set,
// a change of that key on a mark asks `keysOf` again and watches exactly the keys it now names.
class GraphicListObserver {
public:
    struct Handlers {
        // The keys to watch on a mark.
        std::function<QStringList(const Graphic& graphic)> keysOf;
        // A key of a mark announcing that keysOf now answers differently; empty when it never does.
        QString keysChangedKey;
        // A watched key of `graphic` changed (never called for the announcement before a change).
        std::function<void(Graphic& graphic, const Change& change)> changed;
        // Marks entered the list (also every mark present when following starts); they are
        // watched already.
        std::function<void(const GraphicList& inserted)> inserted;
        // Marks left the list; they are no longer watched.
        std::function<void(const GraphicList& removed)> removed;
    };

    GraphicListObserver() = default;
    ~GraphicListObserver();
    GraphicListObserver(const GraphicListObserver&) = delete;
    GraphicListObserver& operator=(const GraphicListObserver&) = delete;

    // Follows `listKey` of `owner` (ending any earlier following); the marks it holds now are
    // reported as inserted at once.
    void follow(Observable& owner, const QString& listKey, Handlers handlers);
    // Ends every observation, reporting nothing.
    void stop();

    bool isObserving(const Graphic* graphic) const { return m_marks.contains(graphic); }
    // The owning pointer of a watched mark; null for a mark not in the list.
    std::shared_ptr<Graphic> watched(const Graphic* graphic) const;

private:
    struct Watch {
        std::shared_ptr<Graphic> graphic;
        std::map<QString, Observation> keys;
        Observation keysChanged;
    };

    void listChanged(const Change& change);
    void startWatching(const GraphicList& graphics);
    void stopWatching(const GraphicList& graphics);
    void watchKey(Watch& watch, const QString& key);
    void keysChanged(const Graphic* graphic);

    Handlers m_handlers;
    Observation m_listObservation;
    std::unordered_map<const Graphic*, Watch> m_marks;
};

} // namespace scrivlet
