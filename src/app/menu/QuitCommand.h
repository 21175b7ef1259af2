// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAction;

namespace scrivlet {

class ResponderChain;

// Quit, wherever a menu offers it: "terminate" goes through the responder chain so the
// application delegate can wind down first; with no one to answer it the application quits at
// once. The item is never disabled.
class QuitCommand {
public:
    static void bind(QAction* action, ResponderChain& chain);
};

} // namespace scrivlet
