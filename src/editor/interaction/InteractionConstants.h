// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The names the canvas gestures and commands leave behind or answer to.
namespace scrivlet::interaction {

// Undo steps of the gestures, as the Edit menu shows them ("Undo Move").
inline const QString moveActionName = QStringLiteral("Move");
inline const QString resizeActionName = QStringLiteral("Resize");
inline const QString deleteActionName = QStringLiteral("Delete");
// Filled with the class name of the new mark: "Add ShapeRectangle".
inline const QString addActionNameFormat = QStringLiteral("Add %1");

// Responder actions the canvas answers (see Responder). The move actions are those of the arrow
// keys, cancelOperation that of Escape, deleteBackward and deleteForward those of Backspace and
// Delete.
inline const QString deleteAction = QStringLiteral("delete");
inline const QString deleteBackwardAction = QStringLiteral("deleteBackward");
inline const QString deleteForwardAction = QStringLiteral("deleteForward");
inline const QString cancelOperationAction = QStringLiteral("cancelOperation");
inline const QString selectAllAction = QStringLiteral("selectAll");
inline const QString moveLeftAction = QStringLiteral("moveLeft");
inline const QString moveRightAction = QStringLiteral("moveRight");
inline const QString moveUpAction = QStringLiteral("moveUp");
inline const QString moveDownAction = QStringLiteral("moveDown");

inline const QString logCategory = QStringLiteral("scrivlet.canvas");
inline const QString cancelOperationLogLine =
    QStringLiteral("cancelOperation in CanvasViewController");

} // namespace scrivlet::interaction
