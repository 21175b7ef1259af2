// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/services/clipboard/Clipboard.h"

namespace scrivlet {

// The clipboard of the desktop, through QGuiApplication::clipboard(). Qt offers one item with
// several formats where some systems have several items; the picture's MIME type and the file's
// URL (text/uri-list) are two formats of that one item. Main thread only.
class QtClipboard final : public Clipboard {
public:
    void writeImage(const QByteArray& data, const QString& mimeType,
                    const QString& filePath) override;
    void writeText(const QString& text) override;
    // Files are a text/uri-list (or a file manager's x-special/gnome-copied-files) of local
    // files only: a browser copying a picture adds its web address, which is not a file. Picture
    // data is taken as PNG when offered so, else decoded from any image type and re-encoded.
    ClipboardOffer readOffer() override;
    // Transfers no picture and decodes nothing.
    ClipboardOffer peekOffer() override;
};

} // namespace scrivlet
