// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/EmojiButton.h"

#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "editor/emoji/EmojiCatalog.h"
#include "editor/emoji/EmojiPicker.h"
#include "editor/popover/Popover.h"
#include "editor/window/MainWindowStatus.h"
#include "platform/base/core/NotificationCenter.h"

#include <QLineEdit>

namespace scrivlet {

// Momentary, so the button is never checked and its state stays off; the tag makes it stand for
// the emoji tool number.
EmojiButton::EmojiButton(QWidget* parent) : ToolbarButton(Kind::Momentary, parent)
{
    setImageName(QStringLiteral("Toolbar Emoji"));
    setTag(toolNumber(Tool::Emoji));
    // Every click goes to openPicker, which also closes a picker that is already showing, so the
    // button opens and closes the popover in turn.
    connect(this, &QAbstractButton::clicked, this, &EmojiButton::openPicker);
}

EmojiButton::~EmojiButton()
{
    delete m_popover.data();
}

bool EmojiButton::showsFullColour() const
{
    return isEnabled() && MainWindowStatus::isMain(this);
}

void EmojiButton::openPicker()
{
    // Made on first use only; QPointer turns null if the popover is deleted elsewhere, and the
    // next click then builds a new popover and picker.
    if (!m_popover) {
        m_popover = new Popover(this);
        m_picker = new EmojiPicker(EmojiCatalog::builtIn());
        m_popover->setContentWidget(m_picker);
        connect(m_picker, &EmojiPicker::chosen, this, &EmojiButton::emojiChosen);
        connect(m_picker, &EmojiPicker::cancelled, m_popover, &QWidget::close);
    }
    // A click while the picker is showing closes it instead of showing it again.
    if (m_popover->isShown()) {
        m_popover->close();
        return;
    }
    // Cleared before each showing so the picker does not open on the previous search.
    m_picker->searchField()->clear();
    m_popover->showRelativeTo(this);
}

void EmojiButton::emojiChosen(const QString& emoji)
{
    // Closed before anything is posted, also for an empty choice, which then posts nothing.
    if (m_popover)
        m_popover->close();
    if (emoji.isEmpty())
        return;
    // The whole string at once: a flag or a family is several code points but one emoji.
    NotificationCenter::defaultCenter().post(notifications::createEmojiText, m_notificationObject,
                                             {{notifications::createEmojiTextKey, emoji}});
}

} // namespace scrivlet
