// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/framework/undo/UndoManager.h"

#include "platform/base/core/NotificationCenter.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace scrivlet;

namespace {

// A model value the way real models use the manager: the setter returns early when nothing
// changes and registers the call that puts the old value back, so undo and redo both come back
// through it.
class Counter {
public:
    explicit Counter(UndoManager& undo) : m_undo(undo) {}

    int value() const { return m_value; }
    void setValue(int value)
    {
        if (value == m_value)
            return;
        const int old = m_value;
        m_value = value;
        m_undo.registerUndo(this, [this, old] { setValue(old); });
    }

private:
    UndoManager& m_undo;
    int m_value = 0;
};

// Plain strings, so a failure prints readable names.
using Labels = std::vector<std::string>;

// The manager with a hand-driven end of event, plus a record of what it posted.
class UndoManagerTest : public ::testing::Test {
protected:
    UndoManagerTest()
    {
        m_undo.setEndOfEventScheduler(
            [this](std::function<void()> close) { m_pendingCloses.push_back(std::move(close)); });
        const std::pair<QString, const char*> names[] = {
            {UndoManager::checkpointNotification, "checkpoint"},
            {UndoManager::willUndoChangeNotification, "willUndo"},
            {UndoManager::didUndoChangeNotification, "didUndo"},
            {UndoManager::willRedoChangeNotification, "willRedo"},
            {UndoManager::didRedoChangeNotification, "didRedo"},
            {UndoManager::didOpenGroupNotification, "open"},
            {UndoManager::didCloseGroupNotification, "close"},
        };
        for (const auto& [name, label] : names) {
            m_tokens.push_back(NotificationCenter::defaultCenter().observe(
                name, &m_undo, [this, label = std::string(label)](const Notification&) {
                    m_posted.push_back(label);
                }));
        }
    }

    // What the event loop does when it comes round: closes the group of the event.
    void endEvent()
    {
        auto closes = std::move(m_pendingCloses);
        m_pendingCloses.clear();
        for (auto& close : closes)
            close();
    }

    // One user action: a change, then the end of its event.
    void change(Counter& counter, int value)
    {
        counter.setValue(value);
        endEvent();
    }

    Labels takePosted() { return std::exchange(m_posted, {}); }

    UndoManager m_undo;
    Counter m_a{m_undo};
    Counter m_b{m_undo};
    std::vector<std::function<void()>> m_pendingCloses;
    Labels m_posted;
    std::vector<NotificationCenter::Token> m_tokens;
};

} // namespace

TEST_F(UndoManagerTest, UndoAndRedoComeBackThroughTheSetters)
{
    change(m_a, 1);
    change(m_a, 2);
    EXPECT_TRUE(m_undo.canUndo());
    EXPECT_FALSE(m_undo.canRedo());

    EXPECT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 1);
    EXPECT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_FALSE(m_undo.undo());

    // Redo exists only because undoing ran the setters, which registered again.
    EXPECT_TRUE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 1);
    EXPECT_TRUE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 2);
    EXPECT_FALSE(m_undo.redo());

    // What redo registered is a working undo step again.
    EXPECT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 1);
}

TEST_F(UndoManagerTest, AStepRunsItsActionsInReverseOrder)
{
    m_a.setValue(1);
    m_a.setValue(2);
    m_b.setValue(5);
    m_a.setValue(3);
    endEvent();

    // Forward order would leave a at 1 or 2; only the reverse order restores the start.
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_EQ(m_b.value(), 0);
    EXPECT_FALSE(m_undo.canUndo());

    ASSERT_TRUE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 3);
    EXPECT_EQ(m_b.value(), 5);
    EXPECT_FALSE(m_undo.canRedo());
}

TEST_F(UndoManagerTest, NestedGroupsFormOneStep)
{
    m_undo.beginUndoGrouping();
    m_a.setValue(1);
    m_undo.beginUndoGrouping();
    EXPECT_EQ(m_undo.groupingLevel(), 2);
    m_a.setValue(2);
    m_b.setValue(7);
    m_undo.endUndoGrouping();
    m_a.setValue(3);
    m_undo.endUndoGrouping();
    EXPECT_EQ(m_undo.groupingLevel(), 0);
    EXPECT_TRUE(m_pendingCloses.empty());

    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_EQ(m_b.value(), 0);
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(UndoManagerTest, EmptyGroupsLeaveNoStepAndKeepRedo)
{
    change(m_a, 1);
    ASSERT_TRUE(m_undo.undo());
    ASSERT_TRUE(m_undo.canRedo());

    m_undo.beginUndoGrouping();
    m_undo.beginUndoGrouping();
    m_undo.endUndoGrouping();
    m_a.setValue(0); // no change, so nothing registers
    m_undo.endUndoGrouping();

    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_TRUE(m_undo.canRedo());
    ASSERT_TRUE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 1);
}

TEST_F(UndoManagerTest, GroupingByEventMakesOneStepPerEvent)
{
    m_a.setValue(1);
    m_b.setValue(1);
    EXPECT_EQ(m_undo.groupingLevel(), 1);
    EXPECT_EQ(m_pendingCloses.size(), 1u); // one close per event, not per registration
    endEvent();
    EXPECT_EQ(m_undo.groupingLevel(), 0);
    change(m_a, 2);

    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 1);
    EXPECT_EQ(m_b.value(), 1);
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_EQ(m_b.value(), 0);
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(UndoManagerTest, GroupingByEventFollowsTheQtEventLoop)
{
    UndoManager undo; // with its own next-turn timer
    Counter a(undo);
    auto runEventLoop = [&undo] {
        for (int turn = 0; turn < 10 && undo.groupingLevel() > 0; ++turn)
            QCoreApplication::processEvents();
    };

    a.setValue(1);
    a.setValue(2);
    EXPECT_EQ(undo.groupingLevel(), 1);
    runEventLoop();
    EXPECT_EQ(undo.groupingLevel(), 0);
    a.setValue(3);
    runEventLoop();
    EXPECT_EQ(undo.groupingLevel(), 0);

    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(a.value(), 2);
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(a.value(), 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, UndoClosesTheGroupOfTheCurrentEvent)
{
    change(m_a, 1);
    m_a.setValue(2);
    EXPECT_TRUE(m_undo.canUndo());

    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 1);
    EXPECT_EQ(m_undo.groupingLevel(), 0);

    // The close still scheduled for that event finds its group gone and must not close a newer
    // one.
    m_a.setValue(5);
    ASSERT_EQ(m_pendingCloses.size(), 2u);
    auto stale = std::move(m_pendingCloses.front());
    m_pendingCloses.erase(m_pendingCloses.begin());
    stale();
    EXPECT_EQ(m_undo.groupingLevel(), 1);
    endEvent();
    EXPECT_EQ(m_undo.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, AnEventGroupWithANestedGroupOpenClosesAfterIt)
{
    m_a.setValue(1);
    m_undo.beginUndoGrouping();
    m_a.setValue(2);
    endEvent(); // a nested event loop came round in the middle of the nested group
    EXPECT_EQ(m_undo.groupingLevel(), 2);
    m_undo.endUndoGrouping();
    EXPECT_EQ(m_undo.groupingLevel(), 1);
    endEvent();
    EXPECT_EQ(m_undo.groupingLevel(), 0);

    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_FALSE(m_undo.canUndo());
}

TEST_F(UndoManagerTest, RedoIsClearedByANewChangeButNotByUndoOrRedo)
{
    change(m_a, 1);
    change(m_a, 2);
    change(m_a, 3);
    ASSERT_TRUE(m_undo.undo());
    ASSERT_TRUE(m_undo.undo());
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);

    // Redo registers onto the undo side; the remaining redo steps stay.
    ASSERT_TRUE(m_undo.redo());
    EXPECT_TRUE(m_undo.canRedo());
    EXPECT_EQ(m_undo.redoActionName(), QString());
    ASSERT_TRUE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 2);
    EXPECT_TRUE(m_undo.canRedo());

    m_b.setValue(9);
    EXPECT_FALSE(m_undo.canRedo());
    endEvent();
    EXPECT_FALSE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 2);
}

TEST_F(UndoManagerTest, DisablingIsACounterAndDropsRegistrations)
{
    EXPECT_TRUE(m_undo.isUndoRegistrationEnabled());
    m_undo.disableUndoRegistration();
    m_undo.disableUndoRegistration();
    change(m_a, 1);
    m_undo.enableUndoRegistration();
    EXPECT_FALSE(m_undo.isUndoRegistrationEnabled());
    change(m_a, 2);
    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_EQ(m_undo.groupingLevel(), 0);
    m_undo.enableUndoRegistration();
    EXPECT_TRUE(m_undo.isUndoRegistrationEnabled());

    change(m_a, 3);
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 2);
    EXPECT_FALSE(m_undo.canUndo());

    // An undo run while disabled records no redo.
    change(m_a, 4);
    m_undo.disableUndoRegistration();
    ASSERT_TRUE(m_undo.undo());
    m_undo.enableUndoRegistration();
    EXPECT_EQ(m_a.value(), 2);
    EXPECT_FALSE(m_undo.canRedo());
}

TEST_F(UndoManagerTest, ActionNamesAndMenuTitles)
{
    EXPECT_EQ(m_undo.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(m_undo.redoMenuItemTitle(), "Redo");

    // Named while the event's group is still open, as the editor does.
    m_a.setValue(1);
    m_undo.setActionName("Move");
    EXPECT_EQ(m_undo.undoActionName(), "Move");
    endEvent();
    EXPECT_EQ(m_undo.undoMenuItemTitle(), "Undo Move");

    // Named right after an explicit group closed.
    m_undo.beginUndoGrouping();
    m_a.setValue(2);
    m_undo.endUndoGrouping();
    m_undo.setActionName("Resize");
    EXPECT_EQ(m_undo.undoMenuItemTitle(), "Undo Resize");

    // A group that recorded nothing leaves no step, so naming after it renames nothing.
    m_undo.beginUndoGrouping();
    m_undo.endUndoGrouping();
    m_undo.setActionName("Nothing");
    EXPECT_EQ(m_undo.undoActionName(), "Resize");

    // The name travels with the step to the other side and back.
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_undo.undoMenuItemTitle(), "Undo Move");
    EXPECT_EQ(m_undo.redoMenuItemTitle(), "Redo Resize");
    ASSERT_TRUE(m_undo.redo());
    EXPECT_EQ(m_undo.undoMenuItemTitle(), "Undo Resize");
    EXPECT_EQ(m_undo.redoMenuItemTitle(), "Redo");

    // A step nobody named.
    change(m_b, 1);
    EXPECT_EQ(m_undo.undoMenuItemTitle(), "Undo");
}

TEST_F(UndoManagerTest, NotificationsComeInTheirOrder)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        Labels expected;
    };
    const Case cases[] = {
        {"a registration opens the event's group", [&] { m_a.setValue(1); }, {"open"}},
        // A registration is no group boundary.
        {"a registration inside it", [&] { m_a.setValue(2); }, {}},
        {"the end of the event", [&] { endEvent(); }, {"checkpoint", "close"}},
        {"a top-level group opens without a checkpoint",
         [&] { m_undo.beginUndoGrouping(); },
         {"open"}},
        {"a nested group opens with one",
         [&] { m_undo.beginUndoGrouping(); },
         {"checkpoint", "open"}},
        {"an empty nested close", [&] { m_undo.endUndoGrouping(); }, {"checkpoint", "close"}},
        {"an empty top-level close", [&] { m_undo.endUndoGrouping(); }, {"checkpoint", "close"}},
        // Checkpoints as the step's recording group opens and closes.
        {"undo", [&] { m_undo.undo(); }, {"checkpoint", "willUndo", "checkpoint", "didUndo"}},
        {"redo", [&] { m_undo.redo(); }, {"checkpoint", "willRedo", "checkpoint", "didRedo"}},
        {"undo while the event's group is open closes it first",
         [&] {
             m_b.setValue(4);
             takePosted();
             m_undo.undo();
         },
         {"checkpoint", "close", "checkpoint", "willUndo", "checkpoint", "didUndo"}},
        {"undo with nothing to undo posts nothing",
         [&] {
             m_undo.undo();
             takePosted();
             m_undo.undo();
         },
         {}},
    };
    for (const Case& c : cases) {
        takePosted();
        c.act();
        EXPECT_EQ(takePosted(), c.expected) << c.what;
    }
}

TEST_F(UndoManagerTest, LevelsOfUndoDropTheOldestSteps)
{
    m_undo.setLevelsOfUndo(2);
    for (int v = 1; v <= 4; ++v)
        change(m_a, v);
    ASSERT_TRUE(m_undo.undo());
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 2);
    EXPECT_FALSE(m_undo.undo());

    // Lowering the limit trims what is already there, on both sides.
    change(m_b, 1);
    change(m_b, 2);
    m_undo.setLevelsOfUndo(1);
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_b.value(), 1);
    EXPECT_FALSE(m_undo.canUndo());
    ASSERT_TRUE(m_undo.redo());
    EXPECT_FALSE(m_undo.canRedo());

    // 0 keeps everything again.
    m_undo.setLevelsOfUndo(0);
    for (int v = 1; v <= 5; ++v)
        change(m_a, 10 + v);
    int steps = 0;
    while (m_undo.undo())
        ++steps;
    EXPECT_EQ(steps, 6);
}

TEST_F(UndoManagerTest, RemovingATargetsActions)
{
    m_a.setValue(1);
    m_b.setValue(1);
    endEvent();
    change(m_b, 2);
    m_a.setValue(2); // still in the open event group
    m_undo.removeAllActions(&m_b);

    // The step with only b's action is gone; the others keep a's.
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 1);
    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_EQ(m_b.value(), 2);
    EXPECT_FALSE(m_undo.canUndo());
    EXPECT_TRUE(m_undo.canRedo());

    m_undo.removeAllActions();
    EXPECT_FALSE(m_undo.canRedo());
}

TEST_F(UndoManagerTest, ActionsRemovedDuringAnUndoDoNotRun)
{
    // Registered first, so it runs last: by then a's action has forgotten b.
    m_b.setValue(3);
    m_undo.registerUndo(&m_a, [this] { m_undo.removeAllActions(&m_b); });
    endEvent();

    ASSERT_TRUE(m_undo.undo());
    EXPECT_EQ(m_b.value(), 3);
}

TEST_F(UndoManagerTest, MisuseIsLoggedAndIgnored)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        QString warning;
        int groupingLevelAfter;
    };
    const Case cases[] = {
        {"close without open", [&] { m_undo.endUndoGrouping(); },
         "endUndoGrouping() without an open group is ignored", 0},
        {"enable without disable", [&] { m_undo.enableUndoRegistration(); },
         "enableUndoRegistration() without a matching disable is ignored", 0},
        {"undo inside an explicit group",
         [&] {
             m_undo.beginUndoGrouping();
             EXPECT_FALSE(m_undo.undo());
         },
         "undo() while a group is open is ignored", 1},
        {"redo inside a group nested in the event's group",
         [&] {
             m_a.setValue(m_a.value() + 1);
             m_undo.beginUndoGrouping();
             EXPECT_FALSE(m_undo.redo());
         },
         "redo() while a group is open is ignored", 2},
        {"registration with no group when grouping by event is off",
         [&] {
             m_undo.setGroupsByEvent(false);
             m_a.setValue(m_a.value() + 1);
         },
         "registerUndo() outside any group is ignored when grouping by event is off", 0},
        {"negative levels", [&] { m_undo.setLevelsOfUndo(-1); }, "setLevelsOfUndo(-1) is ignored",
         0},
    };
    for (const Case& c : cases) {
        m_undo.removeAllActions();
        while (m_undo.groupingLevel() > 0)
            m_undo.endUndoGrouping();
        endEvent();
        m_undo.setGroupsByEvent(true);
        const test::LogCapture log;
        c.act();
        ASSERT_FALSE(log.lines().empty()) << c.what;
        EXPECT_EQ(log.lines().back().level, LogLevel::Warning) << c.what;
        EXPECT_EQ(log.lines().back().category, "scrivlet.undo") << c.what;
        EXPECT_EQ(log.lines().back().text, c.warning) << c.what;
        EXPECT_EQ(m_undo.groupingLevel(), c.groupingLevelAfter) << c.what;
    }
}

TEST_F(UndoManagerTest, ActionsMayCallBackIn)
{
    // An action that tries to undo again, to close the group undo records into, and that leaves
    // a group of its own open: all refused or mended, and its change still becomes the redo step.
    const test::LogCapture log;
    m_undo.registerUndo(&m_a, [this] {
        EXPECT_TRUE(m_undo.isUndoing());
        EXPECT_FALSE(m_undo.undo());
        m_undo.endUndoGrouping();
        m_undo.beginUndoGrouping();
        m_a.setValue(42);
    });
    endEvent();

    ASSERT_TRUE(m_undo.undo());
    EXPECT_FALSE(m_undo.isUndoing());
    EXPECT_EQ(m_undo.groupingLevel(), 0);
    EXPECT_EQ(m_a.value(), 42);
    EXPECT_EQ(log.texts(),
              (QStringList{"undo() while undoing or redoing is ignored",
                           "endUndoGrouping() cannot close the group an undo or redo records "
                           "into; ignored",
                           "an undo action left 1 group(s) open; they are closed with it"}));

    ASSERT_TRUE(m_undo.redo());
    EXPECT_EQ(m_a.value(), 0);
}

TEST_F(UndoManagerTest, ListenersMayCallBackIn)
{
    // A listener that undoes as soon as a step is made, and one that reads the state while
    // the manager announces an undo.
    bool undoneByListener = false;
    auto onClose = NotificationCenter::defaultCenter().observe(
        UndoManager::didCloseGroupNotification, &m_undo, [&](const Notification&) {
            if (!undoneByListener && m_undo.canUndo())
                undoneByListener = m_undo.undo();
        });
    std::vector<bool> undoingSeen;
    auto onUndo = NotificationCenter::defaultCenter().observe(
        UndoManager::willUndoChangeNotification, &m_undo,
        [&](const Notification&) { undoingSeen.push_back(m_undo.isUndoing()); });

    change(m_a, 1);
    EXPECT_TRUE(undoneByListener);
    EXPECT_EQ(m_a.value(), 0);
    EXPECT_EQ(undoingSeen, std::vector<bool>{true});
    EXPECT_TRUE(m_undo.canRedo());
}

TEST_F(UndoManagerTest, AScheduledCloseOutlivingItsManagerDoesNothing)
{
    std::function<void()> close;
    {
        UndoManager undo;
        undo.setEndOfEventScheduler([&](std::function<void()> c) { close = std::move(c); });
        Counter a(undo);
        a.setValue(1);
    }
    ASSERT_TRUE(close);
    close();
}

TEST_F(UndoManagerTest, TheCloseOfATopLevelGroupTellsWhetherItLeftAStep)
{
    std::vector<bool> recorded;
    const auto token = NotificationCenter::defaultCenter().observe(
        UndoManager::didCloseGroupNotification, &m_undo, [&](const Notification& n) {
            const auto it = n.userInfo.find(UndoManager::stepRecordedKey);
            ASSERT_NE(it, n.userInfo.end());
            recorded.push_back(it->second.toBool());
        });
    change(m_a, 1);
    m_undo.beginUndoGrouping();
    m_undo.endUndoGrouping();
    m_undo.beginUndoGrouping();
    m_b.setValue(3);
    m_undo.endUndoGrouping();
    EXPECT_EQ(recorded, (std::vector<bool>{true, false, true}));
}
