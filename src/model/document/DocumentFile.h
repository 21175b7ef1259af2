// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DocumentTypes.h"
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
// "The document could not be opened. ".
class DocumentFile {
public:
    struct Contents {
        std::unique_ptr<Image> image;
        std::unique_ptr<Export> exportSettings; // not yet tied to a document
        GraphicList marks;
        InputType inputType = InputType::FileOpened;
    };

    // The saved form; nullopt with the reason in *why.
    static std::optional<QByteArray> write(const Image& image, const Export& exportSettings,
                                           const GraphicList& marks, InputType inputType,
                                           QString* why);
    // The parts of a saved form; nullopt with the reason in *why. `pool` runs the picture's
    // pixelation jobs.
    static std::optional<Contents> read(const QByteArray& data, WorkerPool* pool, QString* why);
};

} // namespace scrivlet
