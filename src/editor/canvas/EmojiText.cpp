// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/canvas/EmojiText.h"

#include "editor/EditorConstants.h"
#include "editor/canvas/InPlaceTextEditor.h"
#include "model/ModelConstants.h"
#include "model/document/Document.h"
#include "model/marks/Text.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"

namespace scrivlet {

namespace {

// Sets a setting for as long as it lives and puts the remembered value back however the scope
// is left: an early return in between must not leave every later text at the emoji's size.
class TemporaryDefault {
public:
    TemporaryDefault(const QString& key, double value)
        : m_key(key), m_remembered(UserDefaults::standard().floatValue(key))
    {
        UserDefaults::standard().setValue(m_key, value);
    }
    ~TemporaryDefault() { UserDefaults::standard().setValue(m_key, double(m_remembered)); }
    TemporaryDefault(const TemporaryDefault&) = delete;
    TemporaryDefault& operator=(const TemporaryDefault&) = delete;

private:
    QString m_key;
    float m_remembered;
};

} // namespace

void EmojiText::insertCentered(const QString& emoji, Document& document, const Rect& bounds,
                               InPlaceTextEditor& editor)
{
    UndoManager& undo = document.undoManager();
    undo.beginUndoGrouping();
    {
        const TemporaryDefault size(keys::fontSize, fontSize);
        auto text = std::static_pointer_cast<Text>(Text::descriptor().create(bounds.center()));
        document.insertGraphics({text}, {text->proposedIndexInGraphics(document.graphics())});
        editor.start(*text);
        // The field starts with its placeholder selected: the emoji replaces it.
        editor.insertText(emoji);
        editor.stop();
    }
    undo.setActionName(undoNames::addEmoji);
    undo.endUndoGrouping();
}

} // namespace scrivlet
