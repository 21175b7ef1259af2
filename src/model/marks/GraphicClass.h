// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/drawing/DrawingPass.h"
#include "platform/base/geometry/Point.h"

#include <QCursor>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace scrivlet {

class Graphic;

// What a kind of mark answers before any mark of it exists: the canvas needs the current tool's
// cursor and creation handle before the first mouse-down, and reading a document needs to make
// a mark from the class name stored in the file. Every concrete mark class has one static
// descriptor and returns it from Graphic::graphicClass().
//
// The descriptor also says where the kind shows outside its own class (the tool that makes it,
// the drawing pass, the usage report), so the places that list the kinds look them up in
// MarkKinds instead of naming each kind.
struct GraphicClass {
    // The class name the document file stores ("ArrowNormal", "Pen", ...).
    QString name;
    // How many entries of the handle array the mark uses, 0 to 8.
    int numberOfHandles = 0;
    // Used handles that are neither drawn nor hit-tested (they still move with the mark).
    std::vector<int> hiddenHandles;
    // The handle the mouse drags while the mark is created, or -1.
    int creationSizingHandle = -1;
    // The cursor of the tool that creates this kind of mark.
    Qt::CursorShape creationCursor = Qt::CrossCursor;
    // Keys whose change needs a redraw, and keys whose change moves the drawing bounds. A mark
    // redraws on a change of any key it lets the controls set or undo keeps as well (see
    // Graphic::keysAffecting), so a key cannot be left out of these lists by mistake.
    QStringList keyPathsForValuesAffectingDrawingContents;
    QStringList keyPathsForValuesAffectingDrawingBounds;
    // Keys whose change by itself draws nothing different, though the controls may set them or
    // undo keeps them: never announced as a change of the drawing. Empty for most kinds.
    QStringList keyPathsNotAffectingDrawing{};
    // Makes a new mark at a point, with the user's current settings.
    std::function<std::shared_ptr<Graphic>(Point)> create;
    // The number of the editor's tool that makes it, or -1 for none. Settings and reports keep
    // the number, so it never changes.
    int toolNumber = -1;
    // The property of the "Output" usage event that counts its marks; reports keep the name.
    QString usageName{};
    // The pass of the drawing order its contents belong to.
    DrawingPass drawingPass = DrawingPass::Marks;

    // This descriptor with its tool number, usage name and pass set, for the kinds whose other
    // values their base class fills in.
    GraphicClass withTool(int number, const QString& usage,
                          DrawingPass pass = DrawingPass::Marks) const;

    bool isHiddenHandle(int index) const;
};

} // namespace scrivlet
