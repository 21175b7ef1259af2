// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "analytics/MarkCounts.h"

#include <QString>

namespace scrivlet {

// What the usage event needs to know about a document. This layer sits below the model and
// cannot see a document, so the model fills one of these and hands it over.
struct DocumentSummary {
    // The document's stored input type (0 open, 1 crosshair, 2 window, 3 drop, 4 clipboard,
    // 6 recording).
    int inputType = 0;
    bool isVideo = false;
    // Seconds of the movie; read only for a video.
    double duration = 0;
    // Every mark the document holds, of whatever kind.
    int annotations = 0;
    MarkCounts counts;
    // The export's file type, a type identifier such as "public.png".
    QString fileType;
};

} // namespace scrivlet
