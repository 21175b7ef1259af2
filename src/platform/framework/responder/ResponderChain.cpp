// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/responder/ResponderChain.h"

#include "platform/framework/responder/Responder.h"

#include <QAction>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace scrivlet {

namespace {

// A responder reached twice (attached to two objects, or its own next responder) is visited once,
// and a careless cycle of next responders cannot loop for ever.
void appendOnce(std::vector<Responder*>& out, Responder* responder)
{
    if (responder != nullptr && std::find(out.begin(), out.end(), responder) == out.end())
        out.push_back(responder);
}

} // namespace

// The moved-from token is emptied so that its destructor's reset() detaches nothing; otherwise
// both tokens would remove the same responder, and the second removal could take out another copy
// attached to that object.
ResponderChain::Attachment::Attachment(Attachment&& other) noexcept
    : m_chain(other.m_chain), m_object(other.m_object), m_responder(other.m_responder)
{
    other.m_chain = nullptr;
    other.m_object.clear();
    other.m_responder = nullptr;
}

ResponderChain::Attachment& ResponderChain::Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        // The responder this token held is detached before it takes over the other's, so assigning
        // over a live token leaves no entry behind in m_attached.
        reset();
        m_chain = other.m_chain;
        m_object = other.m_object;
        m_responder = other.m_responder;
        other.m_chain = nullptr;
        other.m_object.clear();
        other.m_responder = nullptr;
    }
    return *this;
}

void ResponderChain::Attachment::reset()
{
    // A null QPointer means the object is gone, and its destroyed() handler has already erased the
    // whole entry, so there is nothing left to detach.
    if (m_chain != nullptr && !m_object.isNull())
        m_chain->detach(m_object.data(), m_responder);
    m_chain = nullptr;
    m_object.clear();
    m_responder = nullptr;
}

namespace {

bool isPopup(const QWindow* window)
{
    return window != nullptr && window->type() == Qt::Popup;
}

// A menu about to open announces itself as the focus while the window under it is still the focus
// window; only an object that window itself names as its focus is where chains start.
bool isFocusOfOrdinaryWindow(const QObject* focus)
{
    const QWindow* window = QGuiApplication::focusWindow();
    return focus != nullptr && window != nullptr && !isPopup(window) &&
           window->focusObject() == focus;
}

} // namespace

ResponderChain::ResponderChain() : m_context(std::make_unique<QObject>())
{
    // Without a QGuiApplication no focus is tracked: m_focusOutsidePopup stays null, and chains
    // without a start begin at QGuiApplication::focusObject().
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::focusObjectChanged, m_context.get(),
                         [this](QObject* focus) {
                             // A focus change into a pop-up still revalidates, but it leaves the
                             // remembered start where it was.
                             if (isFocusOfOrdinaryWindow(focus))
                                 m_focusOutsidePopup = focus;
                             revalidate();
                         });
    }
}

ResponderChain::~ResponderChain() = default;

ResponderChain& ResponderChain::shared()
{
    static ResponderChain chain;
    return chain;
}

ResponderChain::Attachment ResponderChain::attach(QObject* object, Responder* responder)
{
    if (object == nullptr || responder == nullptr)
        return {};
    // The first attach to an object creates its entry. Attaching the same responder twice stores
    // it twice, and each detach removes one copy.
    auto [it, inserted] = m_attached.try_emplace(object);
    it->second.responders.push_back(responder);
    // Each object gets one destroyed() connection, however many responders hang on it.
    if (inserted) {
        // An object that goes away takes its attachments along; the tokens then do nothing.
        it->second.destroyed = QObject::connect(object, &QObject::destroyed, m_context.get(),
                                                [this, object] { m_attached.erase(object); });
    }
    return Attachment(this, object, responder);
}

void ResponderChain::detach(QObject* object, Responder* responder)
{
    auto it = m_attached.find(object);
    if (it == m_attached.end())
        return;
    auto& list = it->second.responders;
    if (auto pos = std::find(list.begin(), list.end(), responder); pos != list.end())
        list.erase(pos);
    // Once the last responder is detached, the connection and the entry go with it, so a later
    // destroyed() of that object finds nothing.
    if (list.empty()) {
        QObject::disconnect(it->second.destroyed);
        m_attached.erase(it);
    }
}

void ResponderChain::appendWithNext(std::vector<Responder*>& out, Responder* responder) const
{
    // This follows nextResponder() until null or until a responder already collected. For A→B→A it
    // appends A and B and then stops.
    while (responder != nullptr && std::find(out.begin(), out.end(), responder) == out.end()) {
        out.push_back(responder);
        responder = responder->nextResponder();
    }
}

std::vector<Responder*> ResponderChain::chain(QObject* start) const
{
    std::vector<Responder*> out;
    QObject* object = start != nullptr ? start : focusStart();
    // At each object the object itself comes first, then its attached responders with their next
    // responders, then the parent. With focus on W inside window T, and controller C attached to T
    // with next responder D, the chain is W, T, C, D, then the delegate. W and T appear only if
    // they derive from Responder.
    for (; object != nullptr; object = object->parent()) {
        appendOnce(out, dynamic_cast<Responder*>(object));
        if (auto it = m_attached.find(object); it != m_attached.end()) {
            for (Responder* responder : it->second.responders)
                appendWithNext(out, responder);
        }
    }
    // The delegate's own next responders follow it.
    appendWithNext(out, m_applicationDelegate);
    return out;
}

QObject* ResponderChain::focusStart() const
{
    // A menu item runs as its menu closes, before the window under it has the focus back.
    const QWindow* focusWindow = QGuiApplication::focusWindow();
    if ((focusWindow == nullptr || isPopup(focusWindow)) && !m_focusOutsidePopup.isNull())
        return m_focusOutsidePopup.data();
    return QGuiApplication::focusObject();
}

Responder* ResponderChain::targetForAction(const QString& action, QObject* start) const
{
    for (Responder* responder : chain(start)) {
        // The first responder that answers wins even if it disables the action; the search never
        // goes on past a refusal.
        if (responder->respondsToAction(action))
            return responder;
    }
    return nullptr;
}

bool ResponderChain::validateAction(const QString& action, QObject* sender, QObject* start) const
{
    const Responder* target = targetForAction(action, start);
    return target != nullptr && target->validateAction(action, sender);
}

bool ResponderChain::sendAction(const QString& action, QObject* sender, QObject* start)
{
    Responder* target = targetForAction(action, start);
    if (target == nullptr || !target->validateAction(action, sender))
        return false;
    target->performAction(action, sender);
    return true;
}

bool ResponderChain::dispatchAction(const QString& action, QObject* sender, QObject* start)
{
    Responder* target = targetForAction(action, start);
    if (target == nullptr)
        return false;
    target->performAction(action, sender);
    return true;
}

void ResponderChain::bindAction(QAction* qaction, const QString& action)
{
    if (qaction == nullptr)
        return;
    m_bound.emplace_back(qaction, action);
    QObject::connect(qaction, &QAction::triggered, m_context.get(),
                     [this, qaction, action] { sendAction(action, qaction); });
    // The enabled state is set at once, before any focus change has called revalidate().
    qaction->setEnabled(validateAction(action, qaction));
}

void ResponderChain::revalidate()
{
    // Destroyed actions are pruned here, so bindings end without any disconnect.
    std::erase_if(m_bound, [](const auto& entry) { return entry.first.isNull(); });
    // Validation may run code that binds more actions; walk a copy.
    const auto bound = m_bound;
    for (const auto& [qaction, action] : bound) {
        // Checked again because validating an earlier entry may delete a later action.
        if (!qaction.isNull())
            qaction->setEnabled(validateAction(action, qaction.data()));
    }
}

} // namespace scrivlet
