// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/clipboard/ClipboardOffer.h"

#include <QByteArray>
#include <QString>

namespace scrivlet {

// The system clipboard as the model and the application use it. The model asks through this
// interface so it never depends on a particular desktop; the application uses the Qt one
// (QtClipboard) unless another is installed.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces what the clipboard holds with one item offering `data` as `mimeType` (a picture:
    // "image/png", "image/jpeg", "image/gif") and the file at `filePath` as a file URL, so a
    // program that takes pictures gets the picture and a file manager gets the file.
    virtual void writeImage(const QByteArray& data, const QString& mimeType,
                            const QString& filePath) = 0;
    // Replaces what the clipboard holds with one plain text.
    virtual void writeText(const QString& text) = 0;
    // What the clipboard holds that could be opened: copied files win over picture data.
    virtual ClipboardOffer readOffer() = 0;
    // What readOffer() would answer, without the picture's data (pngData stays empty): only the
    // formats and the list of files are read, so it is cheap enough to ask at every focus change,
    // whatever size of picture another program offers.
    virtual ClipboardOffer peekOffer() = 0;

    // The installed clipboard, or the Qt one when none is installed.
    static Clipboard& shared();
    // Installs `clipboard` (not owned; nullptr goes back to the Qt one).
    static void setShared(Clipboard* clipboard);
};

} // namespace scrivlet
