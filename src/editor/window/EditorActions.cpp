// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/window/EditorActions.h"

#include "platform/framework/responder/ResponderChain.h"

#include <QAction>
#include <QCoreApplication>
#include <QWidget>

namespace scrivlet {

namespace {

struct ToolKey {
    const char* identifier;
    const char* key;
};

// Each entry's identifier names both the action object and the message sent through the responder
// chain. The key is the plain-letter shortcut.
constexpr ToolKey toolKeys[] = {
    {"arrowTool", "A"}, {"textTool", "T"},     {"overlayTool", "O"}, {"shapeTool", "S"},
    {"penTool", "P"},   {"pixelateTool", "B"}, {"cropTool", "C"},
};

} // namespace

EditorActions::EditorActions()
{
    for (const ToolKey& tool : toolKeys) {
        // Each action is parented to this object, which keeps it alive; windows only add it.
        auto* action = new QAction(this);
        const QString identifier = QString::fromLatin1(tool.identifier);
        action->setObjectName(identifier);
        action->setShortcut(QKeySequence(QString::fromLatin1(tool.key)));
        // With a window shortcut context, a key fires only in the active window the action was
        // added to.
        action->setShortcutContext(Qt::WindowShortcut);
        // Triggering goes through the responder chain under the identifier, not to a fixed slot,
        // so whichever controller answers handles it.
        ResponderChain::shared().bindAction(action, identifier);
        m_toolKeyActions.push_back(action);
    }
}

EditorActions& EditorActions::shared()
{
    // Owned by the application, so the actions go before the widgets' world does.
    static EditorActions* instance = [] {
        auto* actions = new EditorActions();
        // The object is deleted with the application object. The static is initialised once, on
        // the first call.
        actions->setParent(QCoreApplication::instance());
        return actions;
    }();
    return *instance;
}

void EditorActions::addTo(QWidget* window) const
{
    // Adding an action does not transfer it, so every editor window shares these same action
    // objects.
    for (QAction* action : m_toolKeyActions)
        window->addAction(action);
}

} // namespace scrivlet
