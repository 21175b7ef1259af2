// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/DocumentCanvas.h"

#include "model/content/Image.h"
#include "model/content/Video.h"
#include "model/document/Document.h"

namespace scrivlet {

Size DocumentCanvas::canvasSize() const
{
    // A recording's picture is its first frame at the display size, cropped along with the
    // movie, so the picture answers for both kinds while there is one.
    if (const Image* image = m_document.image())
        return image->image().pointSize();
    if (const Video* video = m_document.video())
        return video->cropRect().standardized().size;
    return {};
}

} // namespace scrivlet
