// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace scrivlet {

// What a document tells about itself when it announces a use (an output saved): its input, its
// length and how many marks of each kind it holds. The usage events are sent above the model
// from this.
struct DocumentUsage {
    struct MarkCount {
        // The kind's GraphicClass::usageName.
        QString usageName;
        int count = 0;

        bool operator==(const MarkCount&) const = default;
    };

    // The document's stored input type (InputType as a number).
    int inputType = 0;
    bool isVideo = false;
    // Seconds of the movie; 0 for a picture.
    double duration = 0;
    // Every mark the document holds, of whatever kind.
    int annotations = 0;
    // One entry per registered kind that has a usage name, in MarkKinds order, kinds with no
    // mark included.
    std::vector<MarkCount> markCounts;
    // The export's file type, a type identifier such as "public.png".
    QString fileType;

    // The count of the kind called `usageName`; 0 for a name no kind has.
    int count(const QString& usageName) const
    {
        for (const MarkCount& entry : markCounts)
            if (entry.usageName == usageName)
                return entry.count;
        return 0;
    }

    bool operator==(const DocumentUsage&) const = default;
};

} // namespace scrivlet
