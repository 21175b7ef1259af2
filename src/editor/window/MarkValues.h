// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/Value.h"

#include <vector>

namespace scrivlet {

class Document;

// Reading and setting one value on the selected marks, the way the editor's controls (colour,
// size, outline) do: only marks that list the key among their settable keys take part, so a
// pixelate mark, which has none, is left alone.
class MarkValues {
public:
    // The marks of `document` at `indexes` (indexes past the end are skipped).
    static GraphicList selected(const Document* document, const IndexSet& indexes);
    // Those of `marks` that can take `key`.
    static GraphicList settable(const GraphicList& marks, const QString& key);
    // Sets `key` to `value` on every mark of `marks` that can take it.
    static void set(const GraphicList& marks, const QString& key, const Value& value);
    // The different values of `key` among the marks that can take it, in first-seen order.
    // Numbers compare numerically (1 and 1.0 are one value) and colours in one colour space, so
    // only real differences count.
    static std::vector<Value> distinctValues(const GraphicList& marks, const QString& key);
    // A colour tagged as calibrated RGB with single-precision components: the one form colours
    // are compared and stored in.
    static Color normalizedColor(const Color& color);
};

} // namespace scrivlet
