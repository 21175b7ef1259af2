// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mode/AppModeController.h"

#include "app/AppConstants.h"
#include "app/ShellTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace scrivlet;
namespace keys = scrivlet::app::keys;

namespace {

// Runs scheduled steps when told, keeping the time each was asked for.
class ManualScheduler {
public:
    // Each scheduled step is stored with its due time, now plus ms. Nothing runs until advanceTo
    // is called.
    AppModeController::Scheduler scheduler()
    {
        return [this](int ms, std::function<void()> step) {
            pending.push_back({now + ms, std::move(step)});
        };
    }
    // Runs every step due by `until`, in time order, including those they schedule.
    void advanceTo(int until)
    {
        // min_element returns the first of equal times, so steps due at the same time run in the
        // order they were scheduled. The step is moved out before it is erased and run, because
        // running it may add to pending and move the vector's contents.
        for (;;) {
            auto next =
                std::min_element(pending.begin(), pending.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == pending.end() || next->first > until)
                break;
            now = next->first;
            auto step = std::move(next->second);
            pending.erase(next);
            step();
        }
        // now moves to until even when no step ran, so later steps are scheduled from that time.
        now = until;
    }

    int now = 0;
    std::vector<std::pair<int, std::function<void()>>> pending;
};

class AppModeControllerTest : public test::ShellFixture {
protected:
    // The type is written before construction, and setupAppMode then applies it at launch.
    std::unique_ptr<AppModeController> launch(qint64 type)
    {
        defaults.setValue(keys::applicationType, type);
        auto controller =
            std::make_unique<AppModeController>(defaults, presence, bar, clock.scheduler());
        controller->setupAppMode();
        return controller;
    }

    test::FakeTaskbarPresence presence;
    test::FakeTray bar;
    ManualScheduler clock;
};

} // namespace

TEST_F(AppModeControllerTest, LaunchingInMenuBarModeLeavesTheTaskbar)
{
    // Type 1 is MenuBar mode and hides the taskbar entry once. Types 0 and 2 leave the presence
    // untouched.
    auto controller = launch(1);
    EXPECT_EQ(controller->applicationType(), ApplicationType::MenuBar);
    EXPECT_EQ(presence.events, QStringList({"hidden"}));
    // Each type gets a fresh presence, so an empty event list means nothing was called on it. Here
    // the type is written after construction but before setupAppMode.
    for (const qint64 other : {0, 2}) {
        test::FakeTaskbarPresence shown;
        AppModeController c(defaults, shown, bar, clock.scheduler());
        defaults.setValue(keys::applicationType, other);
        c.setupAppMode();
        EXPECT_TRUE(shown.events.isEmpty()) << other;
    }
}

// Changing from 1 to 2 while running shows the taskbar entry 100 ms later, then activates 100 ms
// after that. Traced: nothing at 99, "shown" at 100, still only "shown" at 199, "activated" at
// 200.
TEST_F(AppModeControllerTest, LeavingMenuBarModeComesBackInTwoStepsOfATenthOfASecond)
{
    auto controller = launch(1);
    presence.events.clear();
    defaults.setValue(keys::applicationType, 2);
    EXPECT_EQ(controller->applicationType(), ApplicationType::DockAndMenuBar);
    clock.advanceTo(99);
    EXPECT_TRUE(presence.events.isEmpty()) << "nothing before 0.1 s";
    clock.advanceTo(100);
    EXPECT_EQ(presence.events, QStringList({"shown"}));
    clock.advanceTo(199);
    EXPECT_EQ(presence.events, QStringList({"shown"}));
    clock.advanceTo(200);
    EXPECT_EQ(presence.events, QStringList({"shown", "activated"}));
}

// After launching as 0, the changes to 2 and then 1 leave the taskbar entry alone, yet the type is
// read as MenuBar. Changing back to 0 then runs the same show-then-activate pair as leaving
// MenuBar mode, both steps done by 2000.
TEST_F(AppModeControllerTest, OtherChangesTakeEffectOnlyAtTheNextLaunch)
{
    auto controller = launch(0);
    defaults.setValue(keys::applicationType, 2);
    defaults.setValue(keys::applicationType, 1);
    clock.advanceTo(1000);
    EXPECT_TRUE(presence.events.isEmpty());
    EXPECT_EQ(controller->applicationType(), ApplicationType::MenuBar)
        << "the type is remembered although the taskbar entry stays";
    defaults.setValue(keys::applicationType, 0);
    clock.advanceTo(2000);
    EXPECT_EQ(presence.events, QStringList({"shown", "activated"}));
}

// Without a tray, type 1 keeps the taskbar entry and reports that it is falling back to the
// taskbar. It logs a single line that mentions "no status area".
TEST_F(AppModeControllerTest, WithoutAStatusAreaMenuBarModeStaysInTheTaskbarAndSaysSoOnce)
{
    bar.available = false;
    test::LogCapture log;
    auto controller = launch(1);
    EXPECT_TRUE(presence.events.isEmpty());
    EXPECT_TRUE(controller->isFallingBackToTaskbar());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.lines()[0].text.contains("no status area"));
}
