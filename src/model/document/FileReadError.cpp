// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/document/FileReadError.h"

#include "model/export/ExportError.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <optional>

namespace scrivlet::FileReadError {

namespace {

Error fileError(const QString& path, int code, const QString& reason)
{
    return Error(
        ExportError::cocoaErrorDomain, code,
        QStringLiteral("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()),
        reason);
}

// A missing or unreadable file is told apart before anything about its content.
std::optional<Error> unreachable(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return fileError(path, kNoSuchFileCode, QStringLiteral("There is no such file."));
    if (file.isDir())
        return fileError(path, kCorruptFileCode, QStringLiteral("It is a folder, not a file."));
    if (!file.isReadable())
        return fileError(path, kNoPermissionCode,
                         QStringLiteral("You are not allowed to read it."));
    return std::nullopt;
}

} // namespace

Error forPicture(const QString& path, const PictureReadResult& failure)
{
    if (auto error = unreachable(path))
        return *error;
    switch (failure.error) {
    case PictureReadError::TooLarge:
        return fileError(path, kTooLargeCode, QStringLiteral("The picture is too large to open."));
    case PictureReadError::NotAPicture:
        // The name and the first bytes say what the file claims to be: a picture that does not
        // decode is damaged; anything else is another kind of file.
        if (QMimeDatabase().mimeTypeForFile(path).name().startsWith(QLatin1String("image/")))
            return fileError(path, kCorruptFileCode,
                             QStringLiteral("The picture is damaged or in a form Scrivlet "
                                            "cannot read."));
        return fileError(path, kCorruptFileCode,
                         QStringLiteral("Scrivlet opens pictures, and this file is not one."));
    case PictureReadError::CannotOpen:
    case PictureReadError::None:
        break;
    }
    return fileError(path, kUnknownCode, QStringLiteral("It could not be read."));
}

Error forMovie(const QString& path)
{
    if (auto error = unreachable(path))
        return *error;
    return fileError(path, kCorruptFileCode,
                     QStringLiteral("It is not a movie Scrivlet can play, or it is damaged."));
}

} // namespace scrivlet::FileReadError
