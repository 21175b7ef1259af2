// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace scrivlet {

// What the usage event needs to know about a document. This layer sits beside the model and
// cannot see a document: the layers above both fill one of these from what the document
// announces.
struct DocumentSummary {
    // The document's stored input type (0 open, 1 crosshair, 2 window, 3 drop, 4 clipboard,
    // 6 recording).
    int inputType = 0;
    bool isVideo = false;
    // Seconds of the movie; read only for a video.
    double duration = 0;
    // Every mark the document holds, of whatever kind.
    int annotations = 0;
    // How many marks of each kind, as (property name, count): one "Output" property each, kinds
    // with no mark included. The names come with the kinds of mark, so a new kind needs nothing
    // here.
    std::vector<std::pair<QString, int>> markCounts;
    // The export's file type, a type identifier such as "public.png".
    QString fileType;
};

} // namespace scrivlet
