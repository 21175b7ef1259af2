// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "model/marks/GraphicClass.h"

#include <QString>

#include <memory>
#include <vector>

namespace scrivlet {

// Every kind of mark the program knows, in one list: the documents read the kinds it holds, the
// editor offers a tool for each kind with a tool number, and the usage report counts each kind
// under its usage name. A kind is one line in the list (MarkKinds.cpp); everything else about it
// is in its class and its descriptor.
//
// The order of the list is the order of the usage report and of the allow-list a document is
// read with. Kinds are added at start-up (and by tests) on the main thread; reading the list
// happens there too.
class MarkKinds {
public:
    struct Kind {
        const GraphicClass* graphicClass = nullptr;
        // Makes a bare mark of the kind, for reading a document (Graphic::createForDecoding).
        std::shared_ptr<Graphic> (*makeBare)() = nullptr;
    };

    // Every registered kind, the program's own first.
    static const std::vector<Kind>& all();
    // The kind whose archive name (GraphicClass::name) is `name`, or null.
    static const Kind* named(const QString& name);
    // The kind the tool numbered `toolNumber` makes, or null.
    static const GraphicClass* forTool(int toolNumber);

    // Adds the kind of mark class T. Refuses (false) a kind whose name or tool number another
    // kind has: files and settings could no longer tell them apart.
    template <typename T> static bool add() { return add(kindOf<T>()); }
    static bool add(const Kind& kind);
    // The entry of mark class T.
    template <typename T> static Kind kindOf() { return Kind{&T::descriptor(), &makeBare<T>}; }
    // Takes a kind out again; only tests have a reason to.
    static void remove(const GraphicClass& graphicClass);

private:
    template <typename T> static std::shared_ptr<Graphic> makeBare()
    {
        return Graphic::createForDecoding<T>();
    }
};

} // namespace scrivlet
