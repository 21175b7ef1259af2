// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Rect.h"

#include <functional>

namespace scrivlet {

class Document;

// Cuts a document to a rectangle of its canvas, as one undo step named "Crop": the picture (and
// a recording's crop rectangle) becomes the part under the rectangle, the canvas takes its size
// at the origin, the marks that touch it move with it and the others are removed at once.
//
// A mark is kept when its bounds meet the rectangle and its painted body touches it; a mark
// sticking out stays whole. The marks are sorted before anything changes size: a highlight's
// bounds are the canvas it lies on, and once the canvas has shrunk to the crop at the origin
// they would no longer reach a crop far from it, so every highlight there would be lost.
class CropCommit {
public:
    // `setCanvasSize`, when given, is told the new canvas size once the picture has it (the
    // editor resizes its canvas view with it).
    static void commit(Document& document, const Rect& rect,
                       const std::function<void(Size)>& setCanvasSize);
};

} // namespace scrivlet
