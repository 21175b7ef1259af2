// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Error.h"

#include <QString>

#include <optional>

namespace scrivlet {

// Folders only this user can enter (mode 0700), for files that may show what is on the screen:
// new captures, exports, drafts. /tmp is shared on Linux, so captures never go straight into it.
//
// The base for temporary folders is $XDG_RUNTIME_DIR/scrivlet when the session has a runtime
// folder, else <temp>/scrivlet-<uid>. A folder that exists is used only when it is a real folder
// (not a link) owned by this user; one that others could enter is closed to them first.
class PrivateFolder {
public:
    static inline const QString errorDomain = QStringLiteral("PrivateFolder");

    // The per-user base for temporary folders, made when missing.
    static std::optional<QString> temporaryBase(Error* error = nullptr);
    // A new folder of its own inside the temporary base, named by a fresh unique string.
    static std::optional<QString> makeUniqueTemporaryFolder(Error* error = nullptr);
    // Makes `path` (and missing parents, each 0700) or checks the one that is there.
    static bool ensure(const QString& path, Error* error = nullptr);

    // Replaces the temporary base, for tests; an empty path restores the rule above.
    static void setTemporaryBaseForTesting(const QString& path);
};

} // namespace scrivlet
