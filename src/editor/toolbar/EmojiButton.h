// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/emoji/EmojiPicker.h"
#include "editor/popover/Popover.h"
#include "editor/toolbar/ToolbarButton.h"

#include <QPointer>

namespace scrivlet {

// The toolbar's emoji button. A click opens our emoji picker in a popover below the button; a
// chosen emoji is posted once as notifications::createEmojiText (the canvas of this window turns
// it into a text mark), a cancelled picker posts nothing. Nothing else is typed anywhere: there
// is no hidden text field that could catch later key presses.
//
// The notification's object is whatever the window names as its own (its window controller), so
// only that window's canvas acts on it.
//
// Its picture is the shape alone when disabled and otherwise in full colour exactly when its
// window is the main one.
class EmojiButton : public ToolbarButton {
    Q_OBJECT
public:
    explicit EmojiButton(QWidget* parent = nullptr);
    ~EmojiButton() override;

    void setNotificationObject(const void* object) { m_notificationObject = object; }

    // Opens the picker (a click does this).
    void openPicker();
    // The picker's popover, once made.
    Popover* popover() const { return m_popover.data(); }
    EmojiPicker* picker() const { return m_picker.data(); }

    bool showsFullColour() const override;

private:
    void emojiChosen(const QString& emoji);

    const void* m_notificationObject = nullptr;
    QPointer<Popover> m_popover;
    QPointer<EmojiPicker> m_picker;
};

} // namespace scrivlet
