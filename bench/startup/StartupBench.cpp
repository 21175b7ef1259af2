// SPDX-License-Identifier: GPL-3.0-or-later
// How fast Scrivlet shows a capture, measured on a real X server as a user sees it: the time
// until the picture's pixels are on the screen.
//
//   launch:   Scrivlet started with a fresh home and a 5120 × 2880 capture at 2x, until the
//             picture is painted in its editor window;
//   hand-off: the same capture handed to the running Scrivlet (as the desktop or a second
//             launch hands a file over), until its new editor window is painted.
//
// Each is the median of 5 runs beside the floor: a minimal Qt program that opens one window and
// paints the same picture, started the same way. Runs alternate between the two sides so a busy
// machine slows both alike. Wall time is from the start of the process to the painted picture;
// processor time is user + system time of every process that did the work, up to that moment.
// Goal: Scrivlet within 1.5 × the floor.
//
//   after the first paint: a launch watched on from the painted picture until its draft is on
//             disk and half a second more: the main thread's longest busy stretch (goal: under
//             50 ms, so input is never held up longer), and on a row of its own the main
//             thread's processor time from the paint until the draft is written.
//
// With `--before PROGRAM` (a scrivlet built from an earlier tree), the runs after the first
// paint take that program in turn with ours, so the change shows in one run.
//
// Needs an X server with a window manager:
//   tests/support/desktop-session.sh build/bench/startup
#include "MainThreadWatch.h"
#include "Timing.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace bench = scrivlet::bench;
using Clock = std::chrono::steady_clock;
constexpr int kRuns = 5;
constexpr auto kTimeout = std::chrono::seconds(60);

// Two pictures that differ in their ground colour, so the screen tells which one is shown.
struct Marker {
    QColor colour;
    QString name;
};
const Marker kMagenta{QColor(230, 40, 200), QStringLiteral("magenta")};
const Marker kTeal{QColor(30, 200, 190), QStringLiteral("teal")};

// A 5K capture at 2x: the ground colour under lines of dark text, written with a density of
// 144 dpi as the capture tool writes it.
QString writeCapture(const QDir& folder, const Marker& marker)
{
    QImage image(5120, 2880, QImage::Format_RGB32);
    image.fill(marker.colour);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    for (int line = 0; line < 2880 / 96; ++line)
        painter.drawText(60, 60 + line * 96,
                         QStringLiteral("Line %1: figures, notes and a total of 12,345.67 — ")
                             .arg(line)
                             .repeated(4));
    painter.end();
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    const QString path = folder.filePath(marker.name + QStringLiteral(" capture.png"));
    if (!image.save(path, "PNG"))
        std::exit(1);
    return path;
}

// Reads small blocks of the screen on a grid: the picture counts as shown when enough of them
// are mostly its ground colour.
class Screen {
public:
    Screen() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection)) {
            std::fputs("startup: no X server; run it under tests/support/desktop-session.sh\n",
                       stderr);
            std::exit(2);
        }
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool shows(const Marker& marker)
    {
        constexpr int kBlock = 24;
        int matching = 0;
        for (int gx = 1; gx <= 3; ++gx) {
            for (int gy = 1; gy <= 3; ++gy) {
                const int x = m_screen->width_in_pixels * gx / 4 - kBlock / 2;
                const int y = m_screen->height_in_pixels * gy / 4 - kBlock / 2;
                if (blockMatches(x, y, kBlock, marker.colour))
                    ++matching;
            }
        }
        return matching >= 3;
    }

private:
    bool blockMatches(int x, int y, int size, const QColor& colour)
    {
        auto* reply = xcb_get_image_reply(m_connection,
                                          xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                        m_screen->root, qint16(x), qint16(y),
                                                        quint16(size), quint16(size), ~0u),
                                          nullptr);
        if (!reply)
            return false;
        const int length = xcb_get_image_data_length(reply);
        const uint8_t* data = xcb_get_image_data(reply);
        int close = 0;
        for (int i = 0; i + 3 < length; i += 4) {
            // 24-bit visuals come as blue, green, red, unused.
            if (std::abs(data[i + 2] - colour.red()) < 40 &&
                std::abs(data[i + 1] - colour.green()) < 40 &&
                std::abs(data[i] - colour.blue()) < 40)
                ++close;
        }
        std::free(reply);
        return close * 2 >= length / 4;
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
};

// A fresh home: settings, drafts, caches and the runtime folder (so no running Scrivlet is
// found) of its own.
std::vector<std::string> freshEnvironment(const QDir& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        if (entry.rfind("XDG_", 0) != 0)
            env.push_back(entry);
    }
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
        const QString folder = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.push_back(std::string(name) + "=" + folder.toStdString());
    }
    return env;
}

pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& env)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "startup: cannot start %s\n", argv[0]);
        std::exit(1);
    }
    return pid;
}

// Waits for `pid` to end and answers the processor time it used, in milliseconds.
double waitAndCpu(pid_t pid)
{
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return bench::processorMs(usage);
}

// Ends `pid` at once and answers the processor time it used, in milliseconds.
double killAndCpu(pid_t pid)
{
    kill(pid, SIGKILL);
    return waitAndCpu(pid);
}

// User + system time of a running process so far, in milliseconds.
double runningCpu(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
        if (i >= 12)
            ticks += std::stod(field);
    }
    return ticks * 1000 / double(sysconf(_SC_CLK_TCK));
}

bool waitFor(Screen& screen, const Marker& marker, bool shown)
{
    const auto deadline = Clock::now() + kTimeout;
    while (screen.shows(marker) != shown) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Starts `arguments` in a fresh home and measures until `marker` is painted; the process ends
// afterwards and its picture leaves the screen.
bench::Times coldStart(Screen& screen, const std::vector<std::string>& arguments,
                       const Marker& marker)
{
    QTemporaryDir home;
    const auto env = freshEnvironment(QDir(home.path()));
    const double start = bench::wallMs();
    const pid_t pid = spawn(arguments, env);
    if (!waitFor(screen, marker, true)) {
        killAndCpu(pid);
        std::fprintf(stderr, "startup: %s never showed its picture\n", arguments[0].c_str());
        std::exit(1);
    }
    const double wall = bench::wallMs() - start;
    const bench::Times sample{wall, killAndCpu(pid)};
    waitFor(screen, marker, false);
    return sample;
}

// Launches `program` with `picture` in a fresh home and watches its main thread from the painted
// picture until its draft is on disk and half a second more.
bench::MainThreadWatch::Result afterFirstPaint(Screen& screen, const std::string& program,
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
    const auto result = bench::MainThreadWatch(pid).watch(
        [&] { return !drafts.entryList({QStringLiteral("*.scrivlet")}, QDir::Files).isEmpty(); },
        500, 15000);
    killAndCpu(pid);
    waitFor(screen, kMagenta, false);
    if (!result.reached)
        std::fprintf(stderr, "startup: %s wrote no draft within 15 s\n", program.c_str());
    return result;
}

void reportAfterFirstPaint(const char* side,
                           const std::vector<bench::MainThreadWatch::Result>& runs)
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

void report(const char* what, const std::vector<bench::Times>& ours,
            const std::vector<bench::Times>& floor)
{
    const bench::Times o = bench::median(ours);
    const bench::Times f = bench::median(floor);
    const double wall = o.wallMs / f.wallMs;
    const double cpu = o.processorMs / f.processorMs;
    std::printf("%-9s wall %7.1f ms  floor %7.1f ms  ratio %.2f %s\n", what, o.wallMs, f.wallMs,
                wall, wall <= 1.5 ? "(goal met)" : "(over the 1.5 goal)");
    std::printf("%-9s cpu  %7.1f ms  floor %7.1f ms  ratio %.2f %s\n", "", o.processorMs,
                f.processorMs, cpu, cpu <= 1.5 ? "(goal met)" : "(over the 1.5 goal)");
}

} // namespace

int main(int argc, char** argv)
{
    std::string before;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::string(argv[i]) == "--before" && i + 1 < argc)
            before = argv[++i];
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
    const std::string magenta = writeCapture(folder, kMagenta).toStdString();
    const std::string teal = writeCapture(folder, kTeal).toStdString();
    const std::string scrivlet = SCRIVLET_APP;
    const std::string anchor = SCRIVLET_STARTUP_ANCHOR;
    Screen screen;

    // Launch: ours and the floor in turn, alternating which goes first.
    std::vector<bench::Times> oursLaunch, floorLaunch;
    bench::inTurn(kRuns, 2, bench::Order::TurnAbout, [&](int side) {
        if (side == 0)
            oursLaunch.push_back(coldStart(screen, {scrivlet, magenta}, kMagenta));
        else
            floorLaunch.push_back(coldStart(screen, {anchor, magenta}, kMagenta));
        return true;
    });

    // Hand-off: one Scrivlet keeps running; each run hands it the capture of the other colour.
    QTemporaryDir home;
    const auto env = freshEnvironment(QDir(home.path()));
    const pid_t running = spawn({scrivlet, magenta}, env);
    if (!waitFor(screen, kMagenta, true)) {
        std::fputs("startup: Scrivlet never showed its first picture\n", stderr);
        killAndCpu(running);
        return 1;
    }
    bool showsMagenta = true;
    std::vector<bench::Times> oursHandOff, floorHandOff;
    const bool handedOff = bench::inTurn(kRuns, 2, bench::Order::TurnAbout, [&](int side) {
        const Marker& next = showsMagenta ? kTeal : kMagenta;
        const std::string& picture = showsMagenta ? teal : magenta;
        if (side == 1) {
            floorHandOff.push_back(coldStart(screen, {anchor, picture}, next));
            return true;
        }
        const double cpuBefore = runningCpu(running);
        const double start = bench::wallMs();
        const pid_t launcher = spawn({scrivlet, picture}, env);
        if (!waitFor(screen, next, true)) {
            std::fputs("startup: the handed capture never showed\n", stderr);
            killAndCpu(launcher);
            return false;
        }
        const double wall = bench::wallMs() - start;
        oursHandOff.push_back({wall, runningCpu(running) - cpuBefore + waitAndCpu(launcher)});
        showsMagenta = !showsMagenta;
        return true;
    });
    killAndCpu(running);
    if (!handedOff)
        return 1;

    // After the first paint: ours, and the earlier build when given, in turn.
    std::vector<bench::MainThreadWatch::Result> oursAfter, beforeAfter;
    bench::inTurn(kRuns, before.empty() ? 1 : 2, bench::Order::TurnAbout, [&](int side) {
        if (side == 0)
            oursAfter.push_back(afterFirstPaint(screen, scrivlet, magenta));
        else
            beforeAfter.push_back(afterFirstPaint(screen, before, magenta));
        return true;
    });

    std::printf("\nMedian of %d runs; the floor is a minimal Qt program painting the same "
                "picture.\n",
                kRuns);
    report("launch", oursLaunch, floorLaunch);
    report("hand-off", oursHandOff, floorHandOff);
    std::printf("\nAfter the first paint of a launch, until the draft is on disk (median of %d):\n",
                kRuns);
    reportAfterFirstPaint("ours", oursAfter);
    if (!beforeAfter.empty())
        reportAfterFirstPaint("before", beforeAfter);
    std::printf("(%s)\n", bench::loadText().c_str());
    return 0;
}
