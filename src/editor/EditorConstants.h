// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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
} // namespace scrivlet::undoNames
