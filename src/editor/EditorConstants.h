// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// The tools of the editor. The numbers are the tags of the toolbar's tool items and are reported
// and compared as integers, so they never change. A number outside the list is "no known tool"
// and creates nothing (see toolFromNumber).
enum class Tool : int {
    None = -1,
    Arrow = 0,
    Line = 1,
    RectangleOverlay = 2,
    OvalOverlay = 3,
    Rectangle = 4,
    Oval = 5,
    Pen = 6,
    Text = 7,
    Pixelate = 8,
    Crop = 9,
    // The emoji button carries this tag but never becomes the current tool: an emoji arrives as
    // text (see notifications::createEmojiText).
    Emoji = 11,
};

// The tool a stored or received number names; numbers of no tool give Tool::None, so a stray tag
// can never create an invisible mark of the abstract arrow kind.
constexpr Tool toolFromNumber(int number)
{
    if ((number >= int(Tool::Arrow) && number <= int(Tool::Crop)) || number == int(Tool::Emoji)) {
        return Tool(number);
    }
    return Tool::None;
}

constexpr int toolNumber(Tool tool)
{
    return int(tool);
}

} // namespace scrivlet

// Names of the editor's notifications and their user-info keys.
namespace scrivlet::notifications {

// Posted by WindowController::setCurrentTool with a new tool; object: the window controller.
inline const QString currentToolChanged = QStringLiteral("kCurrentToolChangedNotification");
// The tool numbers (integers) before and after the change.
inline const QString currentToolChangedOldToolKey = QStringLiteral("kCurrentToolChangedOldToolKey");
inline const QString currentToolChangedNewToolKey = QStringLiteral("kCurrentToolChangedNewToolKey");

// Posted by every WindowController::setSelectionIndexes, also when the set is unchanged; object:
// the window controller; no user info.
inline const QString selectionIndexesChanged =
    QStringLiteral("kSelectionIndexesChangedNotification");

// Posted by the emoji picker; object: the window controller of the window whose emoji button
// was used (posted objects are only compared, never followed, so the picker names its window
// by its controller rather than by the button).
inline const QString createEmojiText = QStringLiteral("CreateEmojiTextNotification");
// The emoji string.
inline const QString createEmojiTextKey = QStringLiteral("CreateEmojiText");

} // namespace scrivlet::notifications

// Log texts of the editor.
namespace scrivlet::editorLogs {
inline const QString category = QStringLiteral("scrivlet.editor");
inline QString becomeFirstResponder(const QString& description)
{
    return description + QStringLiteral(" becomeFirstResponder");
}
inline QString resignFirstResponder(const QString& description)
{
    return description + QStringLiteral(" resignFirstResponder");
}
} // namespace scrivlet::editorLogs

// Undo action names the canvas leaves.
namespace scrivlet::undoNames {
inline const QString addEmoji = QStringLiteral("Add Emoji");
inline const QString crop = QStringLiteral("Crop");
} // namespace scrivlet::undoNames
