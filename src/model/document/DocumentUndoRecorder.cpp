// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/DocumentUndoRecorder.h"

#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/framework/undo/UndoManager.h"

#include <algorithm>

namespace scrivlet {

DocumentUndoRecorder::DocumentUndoRecorder(Document& document) : m_document(document) {}

DocumentUndoRecorder::~DocumentUndoRecorder() = default;

void DocumentUndoRecorder::start()
{
    GraphicListObserver::Handlers handlers;
    handlers.keysOf = [](const Graphic& graphic) {
        return graphic.keysForValuesToObserveForUndo();
    };
    handlers.keysChangedKey = keys::keysForValuesToObserveForUndo;
    handlers.changed = [this](Graphic& graphic, const Change& change) {
        graphicPropertyChanged(graphic, change);
    };
    handlers.inserted = [this](const GraphicList& marks) {
        // Changes of a mark inserted in this group are part of the insertion, which undo takes
        // back whole. Nothing is filed while registration is off, so nothing is noted either.
        if (!m_document.undoManager().isUndoRegistrationEnabled())
            return;
        for (const auto& mark : marks)
            m_insertedGraphics.insert(mark.get());
    };
    m_marks.follow(m_document, keys::graphics, std::move(handlers));
}

void DocumentUndoRecorder::stop()
{
    m_marks.stop();
    m_imageObservations.clear();
    m_image = nullptr;
}

void DocumentUndoRecorder::graphicsInserted(const IndexSet& indexes)
{
    Document* document = &m_document;
    document->undoManager().registerUndo(
        document, [document, indexes] { document->removeGraphicsAtIndexes(indexes); });
}

void DocumentUndoRecorder::graphicsRemoved(const GraphicList& marks, const IndexSet& indexes)
{
    // The undo record holds the marks from here on.
    Document* document = &m_document;
    document->undoManager().registerUndo(
        document, [document, marks, indexes] { document->insertGraphics(marks, indexes); });
}

void DocumentUndoRecorder::graphicPropertyChanged(Graphic& graphic, const Change& change)
{
    if (m_insertedGraphics.contains(&graphic))
        return;
    if (change.oldValue == change.newValue)
        return;
    UndoManager& undo = m_document.undoManager();
    // Nothing is filed while registration is off, so nothing is gathered either: a map made now
    // would never be registered and would swallow the rest of the group.
    if (!undo.isUndoRegistrationEnabled())
        return;
    std::shared_ptr<Graphic> owned = m_marks.watched(&graphic);
    if (!owned)
        return;
    // One map per group, registered when it is made and filled as the group goes on; this
    // reference stays in use even if a listener resets the recorder's.
    std::shared_ptr<GraphicPropertiesMap> map = m_oldPropertiesPerGraphic;
    if (!map) {
        map = std::make_shared<GraphicPropertiesMap>();
        m_oldPropertiesPerGraphic = map;
        Document* document = &m_document;
        undo.registerUndo(document, [document, map] { document->setGraphicProperties(*map); });
    }
    auto entry = std::find_if(map->begin(), map->end(), [&](const GraphicProperties& p) {
        return p.graphic.get() == &graphic;
    });
    if (entry == map->end()) {
        map->push_back({std::move(owned), {}});
        entry = std::prev(map->end());
    }
    // The first old value of the group stays: undo puts back the state before the group.
    entry->values.try_emplace(change.key, change.oldValue);
}

void DocumentUndoRecorder::watchImage(Image* image)
{
    m_imageObservations.clear();
    m_image = image;
    if (!image)
        return;
    const auto changed = [this](const Change& change) {
        if (!change.isPrior)
            imageChanged(change);
    };
    m_imageObservations.push_back(image->observe(Image::imageKey, changed));
    m_imageObservations.push_back(image->observe(Image::scaleKey, changed));
}

void DocumentUndoRecorder::imageChanged(const Change& change)
{
    Image* image = m_image;
    if (!image)
        return;
    UndoManager& undo = m_document.undoManager();
    if (change.key == Image::imageKey) {
        const Picture* old = change.oldValue.custom<Picture>();
        if (!old)
            return;
        undo.registerUndo(image, [image, picture = *old] { image->setImage(picture); });
        // Registered to run first on undo. It records the flag it replaces, so redoing a crop
        // brings back the flag the crop left, not the one the undo restored.
        undo.registerUndo(
            image, [this, image, flag = image->hasShadow()] { restoreImageShadow(image, flag); });
    } else if (change.key == Image::scaleKey) {
        const double old = change.oldValue.toDouble(100);
        undo.registerUndo(image, [image, old] { image->setScale(old); });
    }
}

void DocumentUndoRecorder::restoreImageShadow(Image* image, bool hasShadow)
{
    const bool replaced = image->hasShadow();
    image->setHasShadow(hasShadow);
    m_document.undoManager().registerUndo(
        image, [this, image, replaced] { restoreImageShadow(image, replaced); });
}

void DocumentUndoRecorder::checkpoint()
{
    m_oldPropertiesPerGraphic.reset();
    m_insertedGraphics.clear();
}

} // namespace scrivlet
