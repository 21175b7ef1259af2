// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace scrivlet {

// Whether the desktop takes the file at `path` for a picture: its type (by name and content) is
// an image type or derives from one Qt can read. A missing file, a folder or a file whose type
// cannot be told is not a picture.
bool isImageFile(const QString& path);

} // namespace scrivlet
