// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/MarkValues.h"

#include "model/document/Document.h"

#include <algorithm>

namespace scrivlet {

GraphicList MarkValues::selected(const Document* document, const IndexSet& indexes)
{
    GraphicList marks;
    // A null document gives an empty list.
    if (document == nullptr)
        return marks;
    const GraphicList& all = document->graphics();
    // Marks come out in the index set's iteration order.
    for (size_t i : indexes) {
        if (i < all.size())
            marks.push_back(all[i]);
    }
    return marks;
}

GraphicList MarkValues::settable(const GraphicList& marks, const QString& key)
{
    GraphicList out;
    // A mark passes only if its own settable keys contain `key`. Order is kept.
    std::copy_if(marks.begin(), marks.end(), std::back_inserter(out),
                 [&](const auto& mark) { return mark->keyPathsForSettableValues().contains(key); });
    return out;
}

void MarkValues::set(const GraphicList& marks, const QString& key, const Value& value)
{
    // Marks without the key are never touched, so no mark gets a value it does not list.
    for (const auto& mark : settable(marks, key))
        mark->setValue(key, value);
}

Color MarkValues::normalizedColor(const Color& c)
{
    // Stored colours pass through single precision; compare them as stored.
    const auto f = [](double v) { return double(float(v)); };
    // Components are kept as they are and only re-tagged as calibrated RGB; no colour-space
    // conversion happens.
    return Color::rgb(f(c.red), f(c.green), f(c.blue), f(c.alpha), ColorSpace::CalibratedRGB);
}

std::vector<Value> MarkValues::distinctValues(const GraphicList& marks, const QString& key)
{
    std::vector<Value> values;
    for (const auto& mark : settable(marks, key)) {
        Value v = mark->value(key);
        // Only colours are normalised. Every other value is compared exactly as the mark returns
        // it.
        if (const Color* c = v.color())
            v = normalizedColor(*c);
        // A linear search with Value's equality keeps the first occurrence and its position.
        if (std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
    }
    return values;
}

} // namespace scrivlet
