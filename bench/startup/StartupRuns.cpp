// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartupRuns.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace scrivlet::bench {

const Marker kMagenta{QColor(230, 40, 200), QStringLiteral("magenta")};
const Marker kTeal{QColor(30, 200, 190), QStringLiteral("teal")};
const Marker kBackdrop{QColor(240, 170, 30), QStringLiteral("amber")};
// The overlay lays black at 110 of 255 over the screen's picture.
const Marker kDimmedBackdrop{QColor(136, 97, 17), QStringLiteral("dimmed amber")};
// The name is the hex form of the colour (30 = 0x1e, 100 = 0x64, 220 = 0xdc); the benchmark passes
// it as an argument to the bare window program, so it has to stay a colour string that program
// reads.
const Marker kBare{QColor(30, 100, 220), QStringLiteral("#1e64dc")};

namespace {

using Clock = std::chrono::steady_clock;
// Every wait gives up after this long; waitUntil then answers false, and most callers print a
// message and exit.
constexpr auto kTimeout = std::chrono::seconds(60);
// Nine blocks of the screen: the overlay and the bare screen-sized window cover them all but
// where a panel stays on top.
constexpr int kWholeScreen = 6;

// The condition is checked before the first sleep, so one that already holds returns at once; the
// poll period plus the cost of the check bounds how finely a wall time is caught.
bool waitUntil(const std::function<bool()>& condition, int pollMs = 2)
{
    const auto deadline = Clock::now() + kTimeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return true;
}

// The processes `pid` started that still run.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> result;
    // Each thread has its own children list under /proc, so reading every task gathers the
    // processes started from any thread of `pid`.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream list(tasks.filePath(task + QStringLiteral("/children")).toStdString());
        // Reads whitespace-separated ids until extraction fails; an empty list adds nothing.
        for (pid_t child = 0; list >> child;)
            result.push_back(child);
    }
    return result;
}

void pressKeys(const char* keys)
{
    waitAndCpu(spawn({"xdotool", "key", keys}));
}

} // namespace

std::string writeCapture(const QDir& folder, const Marker& marker)
{
    QImage image(5120, 2880, QImage::Format_RGB32);
    image.fill(marker.colour);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    // 2880 / 96 gives 30 lines, with baselines from y = 60 to 60 + 29 × 96 = 2844.
    for (int line = 0; line < 2880 / 96; ++line)
        painter.drawText(60, 60 + line * 96,
                         QStringLiteral("Line %1: figures, notes and a total of 12,345.67 — ")
                             .arg(line)
                             .repeated(4));
    painter.end();
    // 5669 dots per metre × 0.0254 m per inch ≈ 144 dpi.
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    const QString path = folder.filePath(marker.name + QStringLiteral(" capture.png"));
    // Every run needs the file, so failing to write it ends the benchmark.
    if (!image.save(path, "PNG"))
        std::exit(1);
    return path.toStdString();
}

bool waitFor(ScreenWatch& screen, const Marker& marker, bool shown, int needed)
{
    // Comparing with `shown` lets one function wait for a marker either to appear or to leave.
    return waitUntil([&] { return screen.shows(marker, needed) == shown; });
}

Times coldStart(ScreenWatch& screen, const std::vector<std::string>& arguments,
                const Marker& marker, int needed)
{
    QTemporaryDir home;
    const auto env = freshEnvironment(QDir(home.path()));
    const double start = wallMs();
    const pid_t pid = spawn(arguments, env);
    if (!waitFor(screen, marker, true, needed)) {
        killAndCpu(pid);
        std::fprintf(stderr, "startup: %s never showed its picture\n", arguments[0].c_str());
        std::exit(1);
    }
    // Wall time is fixed before the kill, so the time it takes to end the process is not counted.
    const double wall = wallMs() - start;
    const Times sample{wall, killAndCpu(pid)};
    // Waiting for the picture to leave keeps the next run from seeing this one's pixels and
    // stopping early; a timeout here is ignored.
    waitFor(screen, marker, false, needed);
    return sample;
}

Times untilTrayIcon(ScreenWatch& screen, const std::vector<std::string>& arguments)
{
    QTemporaryDir home;
    const auto env = freshEnvironment(QDir(home.path()), FirstDay::Seen);
    const double start = wallMs();
    const pid_t pid = spawn(arguments, env);
    if (!waitForTrayIcon(screen, pid)) {
        killAndCpu(pid);
        std::fprintf(stderr, "startup: the tray never hosted the icon of %s\n",
                     arguments[0].c_str());
        std::exit(1);
    }
    const double wall = wallMs() - start;
    const Times sample{wall, killAndCpu(pid)};
    // The icon's window goes with the process; the next run starts with an empty tray.
    waitUntil([&] { return !screen.hostsTrayIconOf(pid); });
    return sample;
}

bool waitForTrayIcon(ScreenWatch& screen, pid_t pid)
{
    return waitUntil([&] { return screen.hostsTrayIconOf(pid); });
}

void settle(pid_t pid, const QDir& folder, int drafts)
{
    // With QDir() and 0 this holds on the first check, so the overlay callers wait only for
    // processor stillness.
    waitUntil([&] {
        return folder.entryList({QStringLiteral("*.scrivlet")}, QDir::Files).size() >= drafts;
    });
    // The processor count moves in clock ticks: still over three readings 100 ms apart.
    double last = runningCpu(pid);
    int still = 0;
    waitUntil(
        [&] {
            const double now = runningCpu(pid);
            // Any change resets the count. The first check follows the initial reading at once, so
            // three equal checks span about 200 ms.
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 3;
        },
        100);
}

Times shortcutToOverlay(ScreenWatch& screen, pid_t pid)
{
    // Only the program's processor time after this reading is counted toward the shortcut.
    const double cpuBefore = runningCpu(pid);
    pressKeys("ctrl+shift+5");
    // xdotool has sent the key once it has ended; its own start is no part of the path timed.
    const double start = wallMs();
    if (!waitFor(screen, kDimmedBackdrop, true, kWholeScreen)) {
        std::fputs("startup: the shortcut never showed the capture overlay\n", stderr);
        std::exit(1);
    }
    const double wall = wallMs() - start;
    // The program's share and the capture tool's (its child) so far.
    double cpu = runningCpu(pid) - cpuBefore;
    // Each child's processor time is added whole, with no earlier reading taken for it.
    for (const pid_t child : childrenOf(pid))
        cpu += runningCpu(child);
    pressKeys("Escape");
    // The undimmed backdrop must be back on the screen before settling, so the next press starts
    // from the same screen.
    if (!waitFor(screen, kBackdrop, true, kWholeScreen)) {
        std::fputs("startup: Escape never ended the capture\n", stderr);
        std::exit(1);
    }
    settle(pid, QDir(), 0);
    return {wall, cpu};
}

MainThreadWatch::Result afterFirstPaint(ScreenWatch& screen, const std::string& program,
                                        const std::string& picture)
{
    QTemporaryDir home;
    const auto env = freshEnvironment(QDir(home.path()));
    const QDir drafts(QDir(home.path()).filePath(QStringLiteral("XDG_DATA_HOME/scrivlet/Drafts")));
    const pid_t pid = spawn({program, picture}, env);
    if (!waitFor(screen, kMagenta, true)) {
        killAndCpu(pid);
        std::fprintf(stderr, "startup: %s never showed its picture\n", program.c_str());
        std::exit(1);
    }
    // Watches until a draft exists, then 500 ms more, and stops after at most 15000 ms; the result
    // is returned even if no draft came.
    const auto result = MainThreadWatch(pid).watch(
        [&] { return !drafts.entryList({QStringLiteral("*.scrivlet")}, QDir::Files).isEmpty(); },
        500, 15000);
    killAndCpu(pid);
    // Waits for the picture to leave so the next launch is not timed against this one's window.
    waitFor(screen, kMagenta, false);
    if (!result.reached)
        std::fprintf(stderr, "startup: %s wrote no draft within 15 s\n", program.c_str());
    return result;
}

} // namespace scrivlet::bench
