// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QStringList>

namespace scrivlet {

// What the clipboard holds that could be opened as a document, by the first kind it offers of:
// copied files (local files only), then picture data.
struct ClipboardOffer {
    enum class Kind { Nothing, Files, Picture };

    Kind kind = Kind::Nothing;
    // Files: the local paths, in the clipboard's order; empty when the list names none.
    QStringList filePaths;
    // Picture: the picture as PNG; empty when the clipboard announced a picture but gave none.
    QByteArray pngData;
};

} // namespace scrivlet
