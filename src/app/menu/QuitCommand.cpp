// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/QuitCommand.h"

#include "app/AppConstants.h"
#include "platform/framework/responder/ResponderChain.h"

#include <QAction>
#include <QCoreApplication>

namespace scrivlet {

// Captures the chain by reference, so the chain must outlive the action.
void QuitCommand::bind(QAction* action, ResponderChain& chain)
{
    QObject::connect(action, &QAction::triggered, action, [action, &chain] {
        // False means no responder answered terminate, so the application quits without winding
        // down first.
        if (!chain.sendAction(app::actions::terminate, action))
            QCoreApplication::quit();
    });
}

} // namespace scrivlet
