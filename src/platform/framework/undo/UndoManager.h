// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/core/Value.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace scrivlet {

// The undo history of one document, kept as inverse closures rather than commands.
//
// A model setter that changes something registers the closure that would put it back (usually a
// call of the same setter with the old value). Undo runs a step's closures in reverse order while
// recording whatever they register as the redo step, and redo does the same the other way, so
// redo is recorded by the same path as the original change and nobody writes a "redo" by hand.
// QUndoStack cannot do this: its commands carry both directions themselves.
//
// Steps are groups. Groups nest, and only a top-level group becomes a step (everything inside it
// is undone at once); a group that recorded nothing leaves no step. With grouping by event (the
// default) a registration made outside any group opens a top-level group that closes by itself
// when the event loop next comes round, so everything one user action changes is one step.
//
// Notifications go through NotificationCenter::defaultCenter() with the manager as the object:
//  - checkpointNotification: at every group boundary: when a group opens inside another one (not
//    when a top-level group opens, by beginUndoGrouping() or by a registration), when any group
//    closes, before undo() or redo() run a step and after it (its recording group closed).
//    A registration alone posts none. Listeners use it as "a group of changes begins or ends".
//  - didOpenGroupNotification / didCloseGroupNotification: for every group opened with
//    beginUndoGrouping() or by a registration, and for every group closed with endUndoGrouping()
//    or at the end of the event (empty ones included). The close of a top-level group carries
//    stepRecordedKey: whether it left a step. The group an undo or redo records into is internal
//    and announces neither.
//  - willUndo/didUndo and willRedo/didRedo around a step that undo() or redo() runs. When they
//    first close the group of the current event, that close (checkpoint, didClose) comes
//    before the step's own checkpoint.
// Everything the manager holds is consistent whenever it posts, so listeners may call back in.
//
// Misuse (closing a group nobody opened, undo while a group is open, undo from inside an undo,
// enabling registration that was not disabled) is logged under "scrivlet.undo" and ignored.
//
// Main thread only.
class UndoManager {
public:
    static inline const QString checkpointNotification =
        QStringLiteral("NSUndoManagerCheckpointNotification");
    static inline const QString willUndoChangeNotification =
        QStringLiteral("NSUndoManagerWillUndoChangeNotification");
    static inline const QString didUndoChangeNotification =
        QStringLiteral("NSUndoManagerDidUndoChangeNotification");
    static inline const QString willRedoChangeNotification =
        QStringLiteral("NSUndoManagerWillRedoChangeNotification");
    static inline const QString didRedoChangeNotification =
        QStringLiteral("NSUndoManagerDidRedoChangeNotification");
    static inline const QString didOpenGroupNotification =
        QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
    static inline const QString didCloseGroupNotification =
        QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");
    // In the user info of didCloseGroupNotification: true when the closing group became a step.
    static inline const QString stepRecordedKey = QStringLiteral("stepRecorded");

    using Action = std::function<void()>;
    // Arranges for `closeGroup` to run once the current event has been handled.
    using EndOfEventScheduler = std::function<void(std::function<void()> closeGroup)>;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Records `action` as the inverse of a change to `target` (an identity, never dereferenced;
    // removeAllActions(target) forgets it). Dropped while registration is disabled. Outside undo
    // and redo it clears the redo steps.
    void registerUndo(const void* target, Action action);

    void beginUndoGrouping();
    void endUndoGrouping();
    // How many groups are open, the one an undo or redo records into included.
    int groupingLevel() const { return static_cast<int>(m_open.size()); }

    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool on) { m_groupsByEvent = on; }
    // Replaces the next-turn timer that closes the group of the current event, so tests can end
    // an event when they choose. An empty scheduler restores the timer.
    void setEndOfEventScheduler(EndOfEventScheduler scheduler);

    // Undoes the latest step (closing the group of the current event first) and answers whether
    // a step ran.
    bool undo();
    bool redo();
    // Whether undo() or redo() would run a step now.
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    // A counter: registration is enabled again after as many enables as disables.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disableCount == 0; }

    // The most steps kept on each side; 0 keeps all. The oldest steps go first.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    void removeAllActions();
    // Forgets every action registered for `target`, also in open groups and in a step being
    // undone or redone (those not run yet are skipped). Steps left empty disappear.
    void removeAllActions(const void* target);

    // Names the open top-level group, or else the step the last closed group made (it is then
    // the latest undo step). Ignored when there is neither.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo <name>", or "Undo" when the step has no name.
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

private:
    enum class State : std::uint8_t { Idle, Undoing, Redoing };

    struct Entry {
        const void* target = nullptr;
        Action action;
    };
    struct Group {
        std::vector<Entry> entries;
        QString name;
    };
    using Stack = std::vector<Group>;

    bool runStep(State direction);
    bool closeEventGroupBefore(const char* operation);
    void scheduleEventGroupClose();
    void closeEventGroup(std::uint64_t id);
    void pushStep(Stack& stack, Group group, Stack& garbage);
    void finishRunningStep(Stack& garbage);
    const Group* pendingEventGroup() const;
    void post(const QString& name, const Value::Map& userInfo = {});

    Stack m_undo;
    Stack m_redo;
    // Open groups, outermost first. While undoing or redoing the first is the internal one.
    Stack m_open;
    // The actions of the step being undone or redone; run from the back.
    std::vector<Entry> m_running;
    State m_state = State::Idle;
    int m_disableCount = 0;
    int m_levelsOfUndo = 0;
    bool m_groupsByEvent = true;
    // The outermost open group was opened by a registration and closes at the end of the event.
    bool m_eventGroupOpen = false;
    bool m_eventGroupClosePending = false;
    // Tells a scheduled close which event group it belongs to, so a stale one closes nothing.
    std::uint64_t m_eventGroupId = 0;
    // setActionName() with no open group names the latest undo step only while it is the one
    // the last closed group made.
    bool m_latestStepNameable = false;
    EndOfEventScheduler m_scheduler;
    // Scheduled closes hold it weakly, so none runs after the manager is gone.
    std::shared_ptr<UndoManager*> m_self;
    QObject m_timerContext;
};

} // namespace scrivlet
