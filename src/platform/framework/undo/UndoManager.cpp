// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/undo/UndoManager.h"

#include "platform/base/core/Log.h"
#include "platform/base/core/NotificationCenter.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace scrivlet {

namespace {

void warn(const QString& text)
{
    Log::warning(QStringLiteral("scrivlet.undo"), text);
}

} // namespace

UndoManager::UndoManager() : m_self(std::make_shared<UndoManager*>(this)) {}

UndoManager::~UndoManager()
{
    m_self.reset();
    // The closures die here, while the manager is still whole: one that owns a model object may
    // run code on its way out that calls back in (removeAllActions(target), most likely).
    Stack undo = std::move(m_undo);
    Stack redo = std::move(m_redo);
    Stack open = std::move(m_open);
    std::vector<Entry> running = std::move(m_running);
    // The members are cleared after the moves because a moved-from vector is only valid, not
    // guaranteed empty; any call back in while the locals' closures are destroyed then sees an
    // empty manager.
    m_undo.clear();
    m_redo.clear();
    m_open.clear();
    m_running.clear();
}

void UndoManager::registerUndo(const void* target, Action action)
{
    // An empty action could never be undone, so nothing is recorded and the redo steps are kept.
    if (!action) {
        warn(QStringLiteral("registerUndo() with an empty action is ignored"));
        return;
    }
    // While registration is disabled the action is dropped before anything else, so the redo steps
    // survive too.
    if (m_disableCount > 0)
        return;
    const bool opensGroup = m_open.empty();
    if (opensGroup && !m_groupsByEvent) {
        warn(QStringLiteral("registerUndo() outside any group is ignored when grouping by event "
                            "is off"));
        return;
    }
    // Outside undo and redo a new change invalidates the redo steps. They move into a local, so
    // their closures are destroyed on return, after the new action is stored. During undo or redo
    // the registration belongs to the step being recorded and clears nothing.
    Stack cleared;
    if (m_state == State::Idle)
        std::swap(cleared, m_redo);
    if (opensGroup) {
        m_open.push_back({});
        m_eventGroupOpen = true;
        // Each event group gets a fresh id. A close scheduled for an earlier group (say id 3
        // arriving after group 4 opened) then fails the id check in closeEventGroup().
        ++m_eventGroupId;
    }
    m_open.back().entries.push_back({target, std::move(action)});
    // Scheduled only now that the action is in: a hook may close the group at once.
    if (opensGroup)
        scheduleEventGroupClose();
    // Like beginUndoGrouping() for a top-level group: no checkpoint. A registration is not a
    // group boundary, and listeners that collect a group's changes rely on that.
    if (opensGroup)
        post(didOpenGroupNotification);
}

void UndoManager::beginUndoGrouping()
{
    const bool nested = !m_open.empty();
    m_open.push_back({});
    if (nested)
        post(checkpointNotification);
    post(didOpenGroupNotification);
}

void UndoManager::endUndoGrouping()
{
    if (m_open.empty()) {
        warn(QStringLiteral("endUndoGrouping() without an open group is ignored"));
        return;
    }
    // With one group open during undo or redo, that group is the internal recording group. Only
    // finishRunningStep() may close it.
    if (m_state != State::Idle && m_open.size() == 1) {
        warn(QStringLiteral("endUndoGrouping() cannot close the group an undo or redo records "
                            "into; ignored"));
        return;
    }
    // Steps evicted by the level limit are kept here until return, after the notifications, so
    // their closures die with the manager consistent.
    Stack dropped;
    bool recordedStep = false;
    Group closed = std::move(m_open.back());
    m_open.pop_back();
    if (!m_open.empty()) {
        auto& parent = m_open.back().entries;
        // The nested group's actions join its parent after the parent's own, keeping registration
        // order; undo runs them from the back.
        std::move(closed.entries.begin(), closed.entries.end(), std::back_inserter(parent));
        // The event ended while this group was open, so its close was put off until now.
        if (m_open.size() == 1 && m_eventGroupOpen && !m_eventGroupClosePending)
            scheduleEventGroupClose();
    } else {
        // A top-level close ends any event group, so a close still scheduled for it finds
        // m_eventGroupOpen false and does nothing.
        m_eventGroupOpen = false;
        m_eventGroupClosePending = false;
        m_latestStepNameable = !closed.entries.empty();
        recordedStep = !closed.entries.empty();
        // A group that recorded nothing leaves no step, so the latest undo step stays the older
        // one and cannot be renamed.
        if (recordedStep)
            pushStep(m_undo, std::move(closed), dropped);
    }
    post(checkpointNotification);
    post(didCloseGroupNotification, {{stepRecordedKey, recordedStep}});
}

void UndoManager::setEndOfEventScheduler(EndOfEventScheduler scheduler)
{
    m_scheduler = std::move(scheduler);
}

void UndoManager::scheduleEventGroupClose()
{
    m_eventGroupClosePending = true;
    std::weak_ptr<UndoManager*> self = m_self;
    // The id is captured now: if the group closes early and another opens, this close is stale and
    // ignored.
    auto close = [self, id = m_eventGroupId] {
        if (const auto manager = self.lock())
            (*manager)->closeEventGroup(id);
    };
    // The timer is tied to m_timerContext, and Qt drops a single-shot whose context object is
    // destroyed. This is alongside the weak pointer.
    if (m_scheduler)
        m_scheduler(std::move(close));
    else
        QTimer::singleShot(0, &m_timerContext, std::move(close));
}

void UndoManager::closeEventGroup(std::uint64_t id)
{
    // A stale or already-handled close does nothing.
    if (!m_eventGroupOpen || id != m_eventGroupId)
        return;
    m_eventGroupClosePending = false;
    // A nested group is still open (a nested event loop ran us): endUndoGrouping() schedules the
    // close again when it gets back to the event group.
    if (m_open.size() != 1)
        return;
    endUndoGrouping();
}

bool UndoManager::undo()
{
    return runStep(State::Undoing);
}

bool UndoManager::redo()
{
    return runStep(State::Redoing);
}

bool UndoManager::closeEventGroupBefore(const char* operation)
{
    if (m_open.empty())
        return true;
    // Only a group opened by a registration is closed automatically. One opened with
    // beginUndoGrouping() must be closed by its caller.
    if (m_open.size() == 1 && m_eventGroupOpen) {
        endUndoGrouping();
        // A listener of the close notifications may have opened another group, so emptiness is
        // checked again.
        if (m_open.empty())
            return true;
    }
    warn(QStringLiteral("%1 while a group is open is ignored").arg(QLatin1String(operation)));
    return false;
}

bool UndoManager::runStep(State direction)
{
    const bool undoing = direction == State::Undoing;
    const char* operation = undoing ? "undo()" : "redo()";
    // An undo action that calls undo() or redo() would run a step inside a step.
    if (m_state != State::Idle) {
        warn(
            QStringLiteral("%1 while undoing or redoing is ignored").arg(QLatin1String(operation)));
        return false;
    }
    if (!closeEventGroupBefore(operation))
        return false;
    Stack& source = undoing ? m_undo : m_redo;
    if (source.empty())
        return false;
    post(checkpointNotification);
    // A listener may have called back in.
    if (m_state != State::Idle || !m_open.empty()) {
        warn(QStringLiteral("%1 is ignored: a listener opened a group")
                 .arg(QLatin1String(operation)));
        return false;
    }
    // A listener may have removed the remaining actions, leaving this side empty.
    if (source.empty())
        return false;

    // The step leaves its stack before it runs, so canUndo(), canRedo() and the names are already
    // right for any listener or action that asks.
    Group step = std::move(source.back());
    source.pop_back();
    m_latestStepNameable = false;
    m_state = direction;
    // Whatever the actions register is recorded here, under the name of the step they undo.
    m_open.push_back(Group{{}, step.name});
    m_running = std::move(step.entries);
    post(undoing ? willUndoChangeNotification : willRedoChangeNotification);
    // The bound is checked every turn because an action may call back in. Entries that
    // removeAllActions() emptied are skipped by the null check.
    for (std::size_t i = m_running.size(); i-- > 0;) {
        if (i >= m_running.size())
            continue;
        // The closure moves to a local and its slot is nulled, so it runs once and is not
        // destroyed mid-call if removeAllActions() reaches the entry.
        Action action = std::move(m_running[i].action);
        m_running[i].action = nullptr;
        if (action)
            action();
    }
    Stack dropped;
    finishRunningStep(dropped);
    // The group the step recorded into has closed.
    post(checkpointNotification);
    post(undoing ? didUndoChangeNotification : didRedoChangeNotification);
    return true;
}

void UndoManager::finishRunningStep(Stack& dropped)
{
    // Held until the state below is settled: dropping a closure can run code that calls back in.
    std::vector<Entry> ran = std::move(m_running);
    m_running.clear();
    // Nested groups an action opened and never closed are flattened into the recorded step rather
    // than lost.
    if (m_open.size() > 1)
        warn(QStringLiteral("an undo action left %1 group(s) open; they are closed with it")
                 .arg(m_open.size() - 1));
    Group recorded;
    for (Group& group : m_open)
        std::move(group.entries.begin(), group.entries.end(), std::back_inserter(recorded.entries));
    if (!m_open.empty())
        recorded.name = m_open.front().name;
    m_open.clear();
    const State finished = m_state;
    // The state is Idle before the push, so an evicted step's destructor that calls back in sees a
    // finished undo.
    m_state = State::Idle;
    // Actions that registered nothing leave no opposite step.
    if (recorded.entries.empty())
        return;
    // Redo records onto the undo side without clearing the redo side: the remaining redo steps
    // are still valid after it.
    pushStep(finished == State::Undoing ? m_redo : m_undo, std::move(recorded), dropped);
}

void UndoManager::pushStep(Stack& stack, Group group, Stack& dropped)
{
    stack.push_back(std::move(group));
    // A limit of 0 keeps every step.
    if (m_levelsOfUndo <= 0 || static_cast<int>(stack.size()) <= m_levelsOfUndo)
        return;
    // Eviction removes the oldest steps at the front. With a limit of 3 and 4 steps after the
    // push, excess is 1 and the first step goes.
    const auto excess = static_cast<std::ptrdiff_t>(stack.size()) - m_levelsOfUndo;
    std::move(stack.begin(), stack.begin() + excess, std::back_inserter(dropped));
    stack.erase(stack.begin(), stack.begin() + excess);
}

const UndoManager::Group* UndoManager::pendingEventGroup() const
{
    // Only an event group that is alone and not an undo's recording group counts as pending;
    // undo() would close it first.
    if (m_state != State::Idle || m_open.size() != 1 || !m_eventGroupOpen)
        return nullptr;
    return &m_open.front();
}

bool UndoManager::canUndo() const
{
    if (m_state != State::Idle)
        return false;
    const Group* pending = pendingEventGroup();
    // A pending group with actions becomes a step the moment undo() closes it, so undo is possible
    // even with the undo stack empty.
    if (pending && !pending->entries.empty())
        return true;
    // A group opened by beginUndoGrouping() blocks undo. An empty pending group leaves no step, so
    // the undo stack decides.
    return (m_open.empty() || pending) && !m_undo.empty();
}

bool UndoManager::canRedo() const
{
    if (m_state != State::Idle)
        return false;
    // An event group with actions in it has cleared the redo side already.
    return (m_open.empty() || pendingEventGroup()) && !m_redo.empty();
}

void UndoManager::disableUndoRegistration()
{
    ++m_disableCount;
}

void UndoManager::enableUndoRegistration()
{
    // Without this check the counter could go negative.
    if (m_disableCount == 0) {
        warn(QStringLiteral("enableUndoRegistration() without a matching disable is ignored"));
        return;
    }
    --m_disableCount;
}

void UndoManager::setLevelsOfUndo(int levels)
{
    if (levels < 0) {
        warn(QStringLiteral("setLevelsOfUndo(%1) is ignored").arg(levels));
        return;
    }
    m_levelsOfUndo = levels;
    if (levels == 0)
        return;
    // Both sides are trimmed from the oldest end. With levels 2 and five undo steps, the first
    // three are dropped.
    Stack dropped;
    for (Stack* stack : {&m_undo, &m_redo}) {
        if (static_cast<int>(stack->size()) <= levels)
            continue;
        const auto excess = static_cast<std::ptrdiff_t>(stack->size()) - levels;
        std::move(stack->begin(), stack->begin() + excess, std::back_inserter(dropped));
        stack->erase(stack->begin(), stack->begin() + excess);
    }
}

void UndoManager::removeAllActions()
{
    // The open groups stay open, so begin/end pairs in progress still match.
    Stack dropped = std::move(m_undo);
    std::move(m_redo.begin(), m_redo.end(), std::back_inserter(dropped));
    m_undo.clear();
    m_redo.clear();
    Group forgotten;
    for (Group& group : m_open) {
        std::move(group.entries.begin(), group.entries.end(),
                  std::back_inserter(forgotten.entries));
        group.entries.clear();
    }
    // Running entries are nulled, not erased, so the index loop in runStep() stays valid and skips
    // them.
    for (Entry& entry : m_running) {
        forgotten.entries.push_back({entry.target, std::move(entry.action)});
        entry.action = nullptr;
    }
    m_latestStepNameable = false;
}

void UndoManager::removeAllActions(const void* target)
{
    if (!target) {
        warn(QStringLiteral("removeAllActions() with no target is ignored"));
        return;
    }
    Group forgotten;
    // stable_partition keeps the surviving entries in registration order, which undo relies on to
    // run them in reverse.
    auto strip = [&](std::vector<Entry>& entries) {
        auto kept = std::stable_partition(entries.begin(), entries.end(),
                                          [target](const Entry& e) { return e.target != target; });
        std::move(kept, entries.end(), std::back_inserter(forgotten.entries));
        entries.erase(kept, entries.end());
    };
    Stack dropped;
    for (Stack* stack : {&m_undo, &m_redo}) {
        for (Group& group : *stack)
            strip(group.entries);
        // Steps left empty are removed with the others kept in order. An open group stays even
        // when emptied, so begin/end pairs still match.
        auto empty = std::stable_partition(stack->begin(), stack->end(),
                                           [](const Group& g) { return !g.entries.empty(); });
        std::move(empty, stack->end(), std::back_inserter(dropped));
        stack->erase(empty, stack->end());
    }
    // The step the last close made may be gone, and then the latest step is another one.
    if (!dropped.empty())
        m_latestStepNameable = false;
    for (Group& group : m_open)
        strip(group.entries);
    for (Entry& entry : m_running) {
        if (entry.target != target)
            continue;
        forgotten.entries.push_back({entry.target, std::move(entry.action)});
        entry.action = nullptr;
    }
}

void UndoManager::setActionName(const QString& name)
{
    // With groups open the outermost takes the name. During undo or redo that is the recording
    // group, which names the inverse step.
    if (!m_open.empty()) {
        m_open.front().name = name;
        return;
    }
    if (m_latestStepNameable && !m_undo.empty())
        m_undo.back().name = name;
}

QString UndoManager::undoActionName() const
{
    if (!canUndo())
        return {};
    // Mirrors canUndo(): a non-empty pending event group is what undo() would undo first.
    const Group* pending = pendingEventGroup();
    if (pending && !pending->entries.empty())
        return pending->name;
    return m_undo.back().name;
}

QString UndoManager::redoActionName() const
{
    return canRedo() ? m_redo.back().name : QString();
}

QString UndoManager::undoMenuItemTitle() const
{
    const QString name = undoActionName();
    // An unnamed step gives the bare title rather than "Undo " with a trailing space.
    if (name.isEmpty())
        return QCoreApplication::translate("UndoManager", "Undo");
    return QCoreApplication::translate("UndoManager", "Undo %1").arg(name);
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    if (name.isEmpty())
        return QCoreApplication::translate("UndoManager", "Redo");
    return QCoreApplication::translate("UndoManager", "Redo %1").arg(name);
}

void UndoManager::post(const QString& name, const Value::Map& userInfo)
{
    // Each notification names this manager as its object, so listeners can tell documents apart.
    NotificationCenter::defaultCenter().post(name, this, userInfo);
}

} // namespace scrivlet
