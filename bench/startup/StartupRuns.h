// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One run of each kind the start-up benchmark times, on a real X server.

#include "MainThreadWatch.h"
#include "Processes.h"
#include "ScreenWatch.h"
#include "Timing.h"

#include <QDir>

#include <string>
#include <vector>

namespace scrivlet::bench {

// The two pictures differ in their ground colour, so the screen tells which one is shown.
extern const Marker kMagenta;
extern const Marker kTeal;
// What the screen shows where no window is while the overlay rows run, and the same seen through
// the capture overlay's dimming.
extern const Marker kBackdrop;
extern const Marker kDimmedBackdrop;
// The colour of the bare windows.
extern const Marker kBare;

// A 5K capture at 2x: the ground colour under lines of dark text, written with a density of
// 144 dpi as the capture tool writes it. Answers its path.
std::string writeCapture(const QDir& folder, const Marker& marker);

// Waits until the screen shows `marker` (or no longer does), at least `needed` blocks of nine.
bool waitFor(ScreenWatch& screen, const Marker& marker, bool shown, int needed = 3);

// Starts `arguments` in a fresh home and measures until `marker` is painted; the process ends
// afterwards and its picture leaves the screen.
Times coldStart(ScreenWatch& screen, const std::vector<std::string>& arguments,
                const Marker& marker, int needed = 3);

// Starts `arguments` in a fresh home (the first-day windows seen) and measures until the tray
// hosts its icon; the process ends afterwards.
Times untilTrayIcon(ScreenWatch& screen, const std::vector<std::string>& arguments);

// Waits until the tray hosts the icon of `pid`.
bool waitForTrayIcon(ScreenWatch& screen, pid_t pid);

// Waits until the running `pid` has `drafts` drafts in `folder` and its processor time has
// stood still for a while, so a run timed next finds it idle as a person would.
void settle(pid_t pid, const QDir& folder, int drafts);

// Presses the area capture's global shortcut while Scrivlet (`pid`) runs, and measures from the
// key sent until
// the capture overlay is painted over the backdrop (the processor time of the program and its
// capture tool until then); Escape then ends the capture.
Times shortcutToOverlay(ScreenWatch& screen, pid_t pid);

// Launches `program` with `picture` in a fresh home and watches its main thread from the
// painted picture until its draft is on disk and half a second more.
MainThreadWatch::Result afterFirstPaint(ScreenWatch& screen, const std::string& program,
                                        const std::string& picture);

} // namespace scrivlet::bench
