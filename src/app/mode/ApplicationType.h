// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace scrivlet {

// Where the program shows itself, stored as an integer: 0 in the taskbar only, 1 in the status
// area only, 2 in both.
enum class ApplicationType : unsigned { Dock = 0, MenuBar = 1, DockAndMenuBar = 2 };

} // namespace scrivlet
