// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace scrivlet {

struct GraphicClass;

// How each kind of mark with a tool shows on the editor's toolbar, one line per kind, keyed by
// the kind's descriptor (its tool number comes from there). Kinds that share a pop-up item
// ("arrowTool", "shapeTool", "overlayTool") are its variants in the order of this list; any
// other kind is a toggle item of its own, placed among the tools before the crop.
//
// Entries are added at start-up (and by tests) on the main thread.
class ToolbarEntries {
public:
    struct Entry {
        const GraphicClass* graphicClass = nullptr;
        // The toolbar item that offers the kind.
        QString item;
        // The kind's name: the pop-up variant's title, or the toggle item's accessible name.
        QString label;
        // A toggle item's tooltip ("Pen (P)"); a pop-up item has its own.
        QString toolTip;
        // The picture's name in ToolbarImages.
        QString image;
        // Draws the picture on an 18 by 18 point square, for a kind whose picture ToolbarImages
        // does not draw itself; empty for the others.
        std::function<void(QPainter&)> picture = {};
    };

    static const std::vector<Entry>& all();
    // The entry of the kind, or null for a kind with no toolbar entry.
    static const Entry* forKind(const GraphicClass& graphicClass);
    // The entries offered by `item`, in list order.
    static std::vector<const Entry*> forItem(const QString& item);
    // The entry whose picture is called `image` and drawn by the entry, or null.
    static const Entry* withPicture(const QString& image);

    // Adds an entry; refuses (false) a second entry for the same kind.
    static bool add(Entry entry);
    // Takes the kind's entry out again; only tests have a reason to.
    static void remove(const GraphicClass& graphicClass);
};

} // namespace scrivlet
