// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QObject;

namespace scrivlet {

// Something that can answer a named action ("delete", "selectAll", "cancelOperation", ...) sent
// through the responder chain (see ResponderChain). A widget becomes one by deriving from it; an
// object outside the widget tree (a controller, a document) is attached to a widget or window, or
// is reached as another responder's nextResponder().
class Responder {
public:
    virtual ~Responder() = default;

    // Whether this responder handles `action` at all. The chain stops at the first responder that
    // does, whether or not the action is enabled there.
    virtual bool respondsToAction(const QString& action) const = 0;
    // Runs `action`. Called only after respondsToAction() said yes and, unless the chain
    // dispatches the action unasked (ResponderChain::dispatchAction), validateAction() too.
    virtual void performAction(const QString& action, QObject* sender) = 0;
    // Whether `action` may run now; menu items and shortcuts bound to it are enabled by this.
    virtual bool validateAction([[maybe_unused]] const QString& action,
                                [[maybe_unused]] QObject* sender) const
    {
        return true;
    }
    // The responder that comes after this one when it is not part of the widget tree (a window
    // controller's document, for example); nullptr to go on with the widget's parent.
    virtual Responder* nextResponder() const { return nullptr; }
};

} // namespace scrivlet
