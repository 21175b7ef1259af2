// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace scrivlet {

// The system clipboard as the model uses it. The model asks through this interface so it never
// depends on a particular desktop; the application uses the Qt one (QtClipboard) unless another
// is installed.
class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces what the clipboard holds with one item offering `data` as `mimeType` (a picture:
    // "image/png", "image/jpeg", "image/gif") and the file at `filePath` as a file URL, so a
    // program that takes pictures gets the picture and a file manager gets the file.
    virtual void writeImage(const QByteArray& data, const QString& mimeType,
                            const QString& filePath) = 0;

    // The installed clipboard, or the Qt one when none is installed.
    static Clipboard& shared();
    // Installs `clipboard` (not owned; nullptr goes back to the Qt one).
    static void setShared(Clipboard* clipboard);
};

} // namespace scrivlet
