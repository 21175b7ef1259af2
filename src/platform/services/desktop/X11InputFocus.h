// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

namespace scrivlet {

// Where the X server's keyboard focus is now. The toolkit hears of a change of focus only as it
// handles its events, and waits a moment after a window loses the focus in case another of the
// program's windows takes it; the server knows at once.
class X11InputFocus {
public:
    // Whether the focus is in one of this program's windows; none off X11.
    static std::optional<bool> isInThisProgram();
};

} // namespace scrivlet
