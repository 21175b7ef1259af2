// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentTypes.h"
#include "model/content/ImageArchive.h"
#include "model/marks/Graphic.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace scrivlet {

class Export;
class Image;
class WorkerPool;

// The saved form of a document (its own type): a binary property list
// {"graphics", "export", "image": keyed archives; "inputType"; "version": 2}.
//
// Reading checks everything and builds every part before the document takes any of it, so a
// file that is damaged anywhere changes nothing. A failure comes back as a reason that follows
// "The document could not be opened. ". A text beyond what a text may hold (TextLimits), or
// beyond the room the texts before it left in the document, is no damage: it is cut to the
// longest start within them (and the cut logged), and the rest of the document opens. Writing
// refuses both, so only a file from elsewhere or from before the limits holds one.
class DocumentFile {
public:
    struct Contents {
        std::unique_ptr<Image> image;
        std::unique_ptr<Export> exportSettings; // not yet tied to a document
        GraphicList marks;
        InputType inputType = InputType::FileOpened;
    };

    // A document caught for saving: the marks and the export settings already archived, the
    // picture not yet encoded. It holds nothing of the document, so the rest of the work (the
    // picture's PNG, by far the longest part) can go on on another thread while the document
    // changes.
    struct Snapshot {
        QByteArray graphics;
        QByteArray exportSettings;
        ImageArchive::Parts image;
        InputType inputType = InputType::FileOpened;
    };

    // The saved form; nullopt with the reason in *why.
    static std::optional<QByteArray> write(const Image& image, const Export& exportSettings,
                                           const GraphicList& marks, InputType inputType,
                                           QString* why);
    // The first half of write(), on the main thread; nullopt with the reason in *why.
    static std::optional<Snapshot> snapshot(const Image& image, const Export& exportSettings,
                                            const GraphicList& marks, InputType inputType,
                                            QString* why);
    // The second half, on any thread: the saved form of `snapshot`.
    static std::optional<QByteArray> encode(const Snapshot& snapshot, QString* why);
    // The parts of a saved form; nullopt with the reason in *why. `pool` runs the picture's
    // pixelation jobs.
    static std::optional<Contents> read(const QByteArray& data, WorkerPool* pool, QString* why);
};

} // namespace scrivlet
