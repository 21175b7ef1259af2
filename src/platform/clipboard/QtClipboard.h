// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/clipboard/Clipboard.h"

namespace scrivlet {

// The clipboard of the desktop, through QGuiApplication::clipboard(). Qt offers one item with
// several formats where some systems have several items; the picture's MIME type and the file's
// URL (text/uri-list) are two formats of that one item. Main thread only.
class QtClipboard final : public Clipboard {
public:
    void writeImage(const QByteArray& data, const QString& mimeType,
                    const QString& filePath) override;
};

} // namespace scrivlet
