// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QString>

// Export failures. Every export that yields no data is "Could not save file." (code 512 of the
// domain the desktop's own file errors were reported in), with the reason "An unexpected error
// occured." (so spelt in every earlier version).
namespace scrivlet::ExportError {

inline const QString cocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");
inline constexpr int kSaveFailedCode = 512;

inline Error saveFailed()
{
    return Error{cocoaErrorDomain, kSaveFailedCode, QStringLiteral("Could not save file."),
                 QStringLiteral("An unexpected error occured.")};
}

} // namespace scrivlet::ExportError
