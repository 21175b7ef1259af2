// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

class QAction;

namespace scrivlet {

class Responder;

// Sends named actions to whoever should answer them, the way a menu command or a shortcut finds
// its target: from the object with keyboard focus up through its parents, then the responders
// attached to any of those (a window's controller, a view's controller) with their own next
// responders (the controller's document), and last the application delegate. The first responder
// that responds to the action is its target.
//
// Qt fires a shortcut without asking anyone first, so the chain does the asking: sendAction runs
// an action only when its target validates it, and actions bound with bindAction have their
// enabled state recomputed whenever focus moves or someone calls revalidate() (after a selection
// change, for example). A stale enabled shortcut therefore never runs a disabled command.
//
// Main thread only.
class ResponderChain {
public:
    // Keeps a responder attached to an object for as long as it lives (or the object does).
    class Attachment {
    public:
        Attachment() = default;
        ~Attachment() { reset(); }
        Attachment(Attachment&& other) noexcept;
        Attachment& operator=(Attachment&& other) noexcept;
        Attachment(const Attachment&) = delete;
        Attachment& operator=(const Attachment&) = delete;

        void reset();

    private:
        friend class ResponderChain;
        Attachment(ResponderChain* chain, QObject* object, Responder* responder)
            : m_chain(chain), m_object(object), m_responder(responder)
        {
        }
        ResponderChain* m_chain = nullptr;
        QPointer<QObject> m_object;
        Responder* m_responder = nullptr;
    };

    ResponderChain();
    ~ResponderChain();
    ResponderChain(const ResponderChain&) = delete;
    ResponderChain& operator=(const ResponderChain&) = delete;

    // The program's chain, which bound menu actions and shortcuts use.
    static ResponderChain& shared();

    // Puts `responder` into the chain right after `object` (before the object's parent). A window
    // controller is attached to its top-level widget, a view controller to its view.
    [[nodiscard]] Attachment attach(QObject* object, Responder* responder);

    // The last responder of every chain; nullptr for none. The caller keeps it alive while set.
    void setApplicationDelegate(Responder* delegate) { m_applicationDelegate = delegate; }
    Responder* applicationDelegate() const { return m_applicationDelegate; }

    // The responders in the order actions visit them, starting at `start` or, when it is null,
    // at the application's focus object. While a pop-up (a menu) or nothing has the focus, the
    // chain starts where the focus last was in an ordinary window, so a menu's items act on the
    // window it was opened over.
    std::vector<Responder*> chain(QObject* start = nullptr) const;
    // The first responder of the chain that responds to `action`; nullptr when none does.
    Responder* targetForAction(const QString& action, QObject* start = nullptr) const;
    // Whether `action` has a target that enables it now.
    bool validateAction(const QString& action, QObject* sender, QObject* start = nullptr) const;
    // Runs `action` on its target and answers whether it ran: false without a target, or when
    // the target refuses it now.
    bool sendAction(const QString& action, QObject* sender, QObject* start = nullptr);
    // Runs `action` on its target without asking whether it is enabled now: a command no menu
    // item stands for (a system-wide shortcut) is not held back by what the menu would show.
    // False without a target.
    bool dispatchAction(const QString& action, QObject* sender, QObject* start = nullptr);

    // Makes `qaction` send `action` through the chain when triggered, and keeps its enabled state
    // validated. The binding ends when `qaction` is destroyed.
    void bindAction(QAction* qaction, const QString& action);
    // Recomputes the enabled state of every bound action.
    void revalidate();

private:
    void detach(QObject* object, Responder* responder);
    void appendWithNext(std::vector<Responder*>& out, Responder* responder) const;
    // Where a chain without a start begins (see chain()).
    QObject* focusStart() const;

    struct Attached {
        std::vector<Responder*> responders;
        QMetaObject::Connection destroyed;
    };
    std::map<QObject*, Attached> m_attached;
    std::vector<std::pair<QPointer<QAction>, QString>> m_bound;
    Responder* m_applicationDelegate = nullptr;
    // The focus object outside pop-ups, last seen.
    QPointer<QObject> m_focusOutsidePopup;
    // Connections to destroyed() and to focus changes end with it.
    std::unique_ptr<QObject> m_context;
};

} // namespace scrivlet
