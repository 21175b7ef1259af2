// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/IndexSet.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace scrivlet {

class CanvasServices;
class Graphic;

// The canvas's view of the selection: the window controller holds it as indexes into the
// document's marks, and this turns it into marks and back. Every change goes through the window
// controller, which announces it. Stateless apart from the host, so the gestures and the
// commands each keep one.
class CanvasSelection {
public:
    explicit CanvasSelection(CanvasServices& host) : m_host(host) {}

    // The selection as set, or empty without a window.
    IndexSet indexes() const;
    // The selected marks in array order. Indexes past the end of the marks are skipped: a stale
    // set must never reach past the array.
    std::vector<std::shared_ptr<Graphic>> graphics() const;
    // Does nothing without a window.
    void setIndexes(const IndexSet& indexes);
    // Empties the selection only when it is not empty already, saving a needless announcement.
    void clearIfNotEmpty();

    // Moves a mark from one index to another without an undo step (a pressed mark goes on top of
    // its z-order class; that is not something to undo). The removal empties the selection, so
    // the same marks, by identity, are selected again afterwards.
    void moveGraphic(const std::shared_ptr<Graphic>& graphic, size_t from, size_t to);

private:
    CanvasServices& m_host;
};

} // namespace scrivlet
