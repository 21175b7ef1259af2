// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/GraphicListObserver.h"
#include "platform/base/core/IndexSet.h"
#include "platform/base/core/Observable.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace scrivlet {

class Document;
class Graphic;
class Image;

// Turns what happens to a document's marks and picture into undo actions, per undo group (the
// undo manager's checkpoints mark the boundaries):
//  - an insertion registers the removal at the same indexes, a removal the insertion of the same
//    marks (the undo record owns removed marks);
//  - changes of the marks' undo keys are gathered into one map (mark → key → value before the
//    group's first change of it), registered once as a setGraphicProperties action and filled
//    as the group goes on; marks inserted in the same group and changes to an equal value are
//    left out;
//  - a new picture registers the old picture and the shadow flag, a new scale the old scale.
// The marks are followed through the document's "graphics" key; the document tells it of its own
// insertions and removals so that the inverse is registered at the moment they happen.
class DocumentUndoRecorder {
public:
    // Old values per mark, in the order the marks first changed.
    struct GraphicProperties {
        std::shared_ptr<Graphic> graphic;
        Value::Map values;
    };
    using GraphicPropertiesMap = std::vector<GraphicProperties>;

    explicit DocumentUndoRecorder(Document& document);
    ~DocumentUndoRecorder();
    DocumentUndoRecorder(const DocumentUndoRecorder&) = delete;
    DocumentUndoRecorder& operator=(const DocumentUndoRecorder&) = delete;

    // Starts following the document's marks; called once the document is made.
    void start();
    // Nothing recorded may reach the marks or the picture from here on.
    void stop();

    // The document inserted marks at `indexes`; it is about to remove `marks` from `indexes`.
    void graphicsInserted(const IndexSet& indexes);
    void graphicsRemoved(const GraphicList& marks, const IndexSet& indexes);
    // Records the changes of `image` (the document's new picture; null for none).
    void watchImage(Image* image);
    // An undo group ended: the next change starts a new one.
    void checkpoint();

    bool isInsertedInCurrentUndoGroup(const Graphic* graphic) const
    {
        return m_insertedGraphics.contains(graphic);
    }
    const std::shared_ptr<GraphicPropertiesMap>& undoGroupOldPropertiesPerGraphic() const
    {
        return m_oldPropertiesPerGraphic;
    }

private:
    void graphicPropertyChanged(Graphic& graphic, const Change& change);
    void imageChanged(const Change& change);
    // Sets the picture's shadow flag and registers the flag it replaced.
    void restoreImageShadow(Image* image, bool hasShadow);

    Document& m_document;
    GraphicListObserver m_marks;
    std::unordered_set<const Graphic*> m_insertedGraphics;
    std::shared_ptr<GraphicPropertiesMap> m_oldPropertiesPerGraphic;
    Image* m_image = nullptr;
    std::vector<Observation> m_imageObservations;
};

} // namespace scrivlet
