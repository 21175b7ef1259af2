// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/CanvasSource.h"

namespace scrivlet {

class Document;

// The canvas of a document as its marks see it: the picture's size in points, or for a
// recording without a picture the movie's display size after its crop. A document owns one and
// hands it to every mark it takes in.
class DocumentCanvas final : public CanvasSource {
public:
    explicit DocumentCanvas(const Document& document) : m_document(document) {}

    Size canvasSize() const override;

private:
    const Document& m_document;
};

} // namespace scrivlet
