// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"
#include "platform/formats/image/PictureReader.h"

#include <QString>

// Why a picture or a movie file could not be opened, told the way a person reads it: the
// description names the file ("The file “Shot.png” could not be opened."), the failure reason
// says why ("There is no such file."). The codes are those the desktop's own file-reading errors
// were reported with, in the same domain as the export's errors.
namespace scrivlet::FileReadError {

inline constexpr int kUnknownCode = 256;
inline constexpr int kNoPermissionCode = 257;
inline constexpr int kCorruptFileCode = 259;
inline constexpr int kNoSuchFileCode = 260;
inline constexpr int kTooLargeCode = 263;

// A picture that PictureReader could not read, `failure` being its answer.
Error forPicture(const QString& path, const PictureReadResult& failure);
// A movie that could not be opened.
Error forMovie(const QString& path);

} // namespace scrivlet::FileReadError
