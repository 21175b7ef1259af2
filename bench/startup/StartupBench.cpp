// SPDX-License-Identifier: GPL-3.0-or-later
// How fast Scrivlet shows what a person waits for, measured on a real X server as a user sees it:
// the time until the pixels are on the screen.
//
//   launch:   Scrivlet started with a fresh home and a 5120 × 2880 capture at 2x, until the
//             picture is painted in its editor window;
//   hand-off: the same capture handed to the running Scrivlet (as the desktop or a second
//             launch hands a file over), until its new editor window is painted. The running
//             program is left to settle first (its drafts on disk, its processor idle), as it
//             is when a person opens the next file;
//   tray:     Scrivlet started (a fresh home past its first day) until the tray hosts its icon;
//   shortcut to overlay: the area capture's global shortcut pressed (from the end of the
//             xdotool that sends it) while Scrivlet idles in the tray, until the capture
//             overlay is painted over the whole screen.
//
// Each is the median of 5 runs beside its floors, started the same way, the sides taken in turn
// (and turned about every other round) so a busy machine slows all alike:
//   the picture rows: a minimal Qt program that decodes and paints the same picture, and a bare
//             Qt window of the same size painted one colour (what any window costs);
//   the tray row: a minimal Qt program that shows a tray icon;
//   the overlay row: a bare Qt window over the whole screen painted one colour.
// Wall time is from the start of the process (or the key press) to the pixels on the screen;
// processor time is user + system time of every process that did the work, up to that moment.
// Goals: the picture rows within 1.5 × the decoding floor, the overlay within 2 × its floor.
//
//   after the first paint: a launch watched on from the painted picture until its draft is on
//             disk and half a second more: the main thread's longest busy stretch (goal: under
//             50 ms, so input is never held up longer), and on a row of its own the main
//             thread's processor time from the paint until the draft is written.
//
// With `--before PROGRAM` (a scrivlet built from an earlier tree), the runs after the first
// paint take that program in turn with ours, so the change shows in one run.
//
// Needs an X server with a window manager and a tray:
//   tests/support/desktop-session.sh --tray build/bench/startup
#include "StartupRuns.h"
#include "Timing.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace scrivlet::bench;
namespace bench = scrivlet::bench;
constexpr int kRuns = 5;

void reportAfterFirstPaint(const char* side, const std::vector<MainThreadWatch::Result>& runs)
{
    std::vector<double> busy, draft;
    for (const auto& r : runs) {
        busy.push_back(r.longestBusyMs);
        draft.push_back(r.processorMs);
    }
    const double longest = bench::median(busy);
    std::printf("%-9s longest main-thread busy stretch after the first paint %7.1f ms %s\n", side,
                longest, longest < 50 ? "(goal met)" : "(over the 50 ms goal)");
    std::printf("%-9s draft write, main-thread processor time from the paint  %7.1f ms\n", side,
                bench::median(draft));
}

// Ours beside each floor: wall and processor time, and their ratios to each floor. `goal` is the
// ratio to the first floor that is aimed at (0 for none).
void report(const char* what, const std::vector<Times>& ours,
            const std::vector<std::pair<const char*, std::vector<Times>>>& floors, double goal)
{
    if (ours.empty())
        return;
    const Times o = bench::median(ours);
    std::printf("%-20s wall %7.1f ms   cpu %7.1f ms\n", what, o.wallMs, o.processorMs);
    for (size_t i = 0; i < floors.size(); ++i) {
        const Times f = bench::median(floors[i].second);
        const double wall = o.wallMs / f.wallMs;
        std::printf("  %-18s wall %7.1f ms   cpu %7.1f ms   ratio wall %.2f  cpu %.2f",
                    floors[i].first, f.wallMs, f.processorMs, wall,
                    f.processorMs > 0 ? o.processorMs / f.processorMs : 0.0);
        if (i == 0 && goal > 0)
            std::printf("  %s", wall <= goal ? "(goal met)" : "(over the goal)");
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string before;
    // One group of rows alone: launch, hand-off, after-paint, tray or overlay.
    std::string only;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--before" && i + 1 < argc)
            before = argv[++i];
        else if (std::string(argv[i]) == "--only" && i + 1 < argc)
            only = argv[++i];
        else
            arguments.push_back(argv[i]);
    }
    // The pictures are drawn off screen; the programs measured get the real display.
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.push_back(platform);
    arguments.push_back(offscreen);
    int count = int(arguments.size());
    QGuiApplication application(count, arguments.data());
    QTemporaryDir work;
    const QDir folder(work.path());
    std::puts("Writing the 5120 x 2880 captures at 2x...");
    const std::string magenta = writeCapture(folder, kMagenta);
    const std::string teal = writeCapture(folder, kTeal);
    const std::string scrivlet = SCRIVLET_APP;
    const std::string anchor = SCRIVLET_STARTUP_ANCHOR;
    const std::string bare = SCRIVLET_STARTUP_BARE;
    const std::string trayAnchor = SCRIVLET_STARTUP_TRAY;
    const std::string bareColour = kBare.name.toStdString();
    ScreenWatch screen;
    if (!screen.hasTray()) {
        std::fputs("startup: no tray; run it under tests/support/desktop-session.sh --tray\n",
                   stderr);
        return 2;
    }

    const auto runsOf = [&](const std::string& group) {
        return only.empty() || only == group ? kRuns : 0;
    };

    // Launch: ours and the floors in turn.
    std::vector<Times> oursLaunch, anchorLaunch, bareLaunch;
    inTurn(runsOf("launch"), 3, Order::TurnAbout, [&](int side) {
        if (side == 0)
            oursLaunch.push_back(coldStart(screen, {scrivlet, magenta}, kMagenta));
        else if (side == 1)
            anchorLaunch.push_back(coldStart(screen, {anchor, magenta}, kMagenta));
        else
            bareLaunch.push_back(coldStart(screen, {bare, bareColour, magenta}, kBare));
        return true;
    });

    // Hand-off: one Scrivlet keeps running; each run hands it the capture of the other colour,
    // once it has settled after the last.
    std::vector<Times> oursHandOff, anchorHandOff, bareHandOff;
    if (runsOf("hand-off") > 0) {
        QTemporaryDir home;
        const auto env = freshEnvironment(QDir(home.path()));
        const QDir drafts(
            QDir(home.path()).filePath(QStringLiteral("XDG_DATA_HOME/scrivlet/Drafts")));
        const pid_t running = spawn({scrivlet, magenta}, env);
        if (!waitFor(screen, kMagenta, true)) {
            std::fputs("startup: Scrivlet never showed its first picture\n", stderr);
            killAndCpu(running);
            return 1;
        }
        int documents = 1;
        bool showsMagenta = true;
        const bool handedOff = inTurn(kRuns, 3, Order::TurnAbout, [&](int side) {
            const Marker& next = showsMagenta ? kTeal : kMagenta;
            const std::string& picture = showsMagenta ? teal : magenta;
            if (side == 1) {
                anchorHandOff.push_back(coldStart(screen, {anchor, picture}, next));
                return true;
            }
            if (side == 2) {
                bareHandOff.push_back(coldStart(screen, {bare, bareColour, picture}, kBare));
                return true;
            }
            settle(running, drafts, documents);
            const double cpuBefore = runningCpu(running);
            const double start = wallMs();
            const pid_t launcher = spawn({scrivlet, picture}, env);
            if (!waitFor(screen, next, true)) {
                std::fputs("startup: the handed capture never showed\n", stderr);
                killAndCpu(launcher);
                return false;
            }
            const double wall = wallMs() - start;
            oursHandOff.push_back({wall, runningCpu(running) - cpuBefore + waitAndCpu(launcher)});
            showsMagenta = !showsMagenta;
            ++documents;
            return true;
        });
        killAndCpu(running);
        if (!handedOff)
            return 1;
    }

    // After the first paint: ours, and the earlier build when given, in turn.
    std::vector<MainThreadWatch::Result> oursAfter, beforeAfter;
    inTurn(runsOf("after-paint"), before.empty() ? 1 : 2, Order::TurnAbout, [&](int side) {
        if (side == 0)
            oursAfter.push_back(afterFirstPaint(screen, scrivlet, magenta));
        else
            beforeAfter.push_back(afterFirstPaint(screen, before, magenta));
        return true;
    });

    // Tray: ours and a minimal tray icon in turn.
    std::vector<Times> oursTray, floorTray;
    inTurn(runsOf("tray"), 2, Order::TurnAbout, [&](int side) {
        (side == 0 ? oursTray : floorTray)
            .push_back(untilTrayIcon(screen, {side == 0 ? scrivlet : trayAnchor}));
        return true;
    });

    // Shortcut to overlay: a Scrivlet idles in the tray over a backdrop of one colour; in turn,
    // its capture shortcut, and a bare window over the whole screen.
    std::vector<Times> oursOverlay, floorOverlay;
    if (runsOf("overlay") > 0) {
        screen.setBackdrop(kBackdrop.colour);
        QTemporaryDir trayHome;
        const pid_t idle =
            spawn({scrivlet}, freshEnvironment(QDir(trayHome.path()), FirstDay::Seen));
        // Its shortcuts are taken before its tray icon is made: once the icon is in the tray, the
        // shortcut reaches it.
        if (!waitForTrayIcon(screen, idle)) {
            std::fputs("startup: Scrivlet's tray icon never showed\n", stderr);
            killAndCpu(idle);
            return 1;
        }
        waitFor(screen, kBackdrop, true, 6);
        settle(idle, QDir(), 0);
        inTurn(kRuns, 2, Order::TurnAbout, [&](int side) {
            if (side == 0)
                oursOverlay.push_back(shortcutToOverlay(screen, idle));
            else
                floorOverlay.push_back(coldStart(screen, {bare, bareColour, "--screen"}, kBare, 6));
            return true;
        });
        killAndCpu(idle);
    }

    std::printf("\nMedian of %d runs, wall and processor time, ours beside each floor:\n", kRuns);
    report("launch", oursLaunch, {{"decode and paint", anchorLaunch}, {"bare window", bareLaunch}},
           1.5);
    report("hand-off", oursHandOff,
           {{"decode and paint", anchorHandOff}, {"bare window", bareHandOff}}, 1.5);
    report("launch to tray icon", oursTray, {{"minimal tray icon", floorTray}}, 0);
    report("shortcut to overlay", oursOverlay, {{"bare screen window", floorOverlay}}, 2);
    if (!oursAfter.empty()) {
        std::printf("\nAfter the first paint of a launch, until the draft is on disk (median of "
                    "%d):\n",
                    kRuns);
        reportAfterFirstPaint("ours", oursAfter);
    }
    if (!beforeAfter.empty())
        reportAfterFirstPaint("before", beforeAfter);
    std::printf("(%s)\n", loadText().c_str());
    return 0;
}
