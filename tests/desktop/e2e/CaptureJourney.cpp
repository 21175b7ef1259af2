// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureJourney.h"

#include "KeyboardGrabs.h"

#include "../platform/DesktopTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace scrivlet::e2e {

namespace {

constexpr quint32 kKeysym5 = 0x35;

} // namespace

void CaptureJourney::startInTray()
{
    app.start();
    ASSERT_TRUE(app.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return desktop.hostsTrayIconOf(app.pid()); }, kWaitMs))
        << "the tray icon did not come";
    // The program takes its shortcuts before it puts up its icon. Asking earlier would be a race
    // with its own grab: the question is a grab of the same key for a moment.
    KeyboardGrabs grabs;
    ASSERT_TRUE(test::waitUntil(
        [&] { return grabs.isKeyTaken(kKeysym5, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL); },
        kWaitMs))
        << "the program does not hold Shift+Ctrl+5";
}

bool CaptureJourney::startCapture(const QString& keys)
{
    desktop.key({keys});
    KeyboardGrabs grabs;
    // The grab checker is made after the key press, and only a grab of the whole keyboard is
    // looked for as the sign that the overlay is up; no window is checked here.
    return test::waitUntil([&] { return grabs.isKeyboardTaken(); }, kWaitMs);
}

Desktop::Window CaptureJourney::waitForCaptureEditor()
{
    return waitForEditor(QString());
}

QRect CaptureJourney::findShown(const QImage& look, const QImage& picture)
{
    // A null picture, or one larger than the look in either direction, can't be found. This also
    // keeps wanted.pixel(0, 0) below in range.
    if (picture.isNull() || look.width() < picture.width() || look.height() < picture.height())
        return {};
    // Both are brought to RGB32 so that each scan line can be read as an array of QRgb and
    // compared word by word, whatever formats the grabs came in.
    const QImage shown = look.convertToFormat(QImage::Format_RGB32);
    const QImage wanted = picture.convertToFormat(QImage::Format_RGB32);
    const QRgb first = wanted.pixel(0, 0);
    const auto matchesAt = [&](int left, int top) {
        for (int y = 0; y < wanted.height(); ++y) {
            const auto* a = reinterpret_cast<const QRgb*>(shown.constScanLine(top + y)) + left;
            const auto* b = reinterpret_cast<const QRgb*>(wanted.constScanLine(y));
            if (!std::equal(b, b + wanted.width(), a))
                return false;
        }
        return true;
    };
    // The scan goes row by row, left to right, and answers the first match, so a picture shown
    // twice is found at its topmost, then leftmost, place. For a 10x10 look and a 4x4 picture, top
    // and left each run from 0 to 6. The first pixel is compared before the full match as a cheap
    // filter.
    for (int top = 0; top + wanted.height() <= shown.height(); ++top) {
        const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(top));
        for (int left = 0; left + wanted.width() <= shown.width(); ++left) {
            if (line[left] == first && matchesAt(left, top))
                return QRect(QPoint(left, top), wanted.size());
        }
    }
    return {};
}

QPoint CaptureJourney::onShown(Desktop::Window window, const QRect& shown, QPointF fraction)
{
    // The window's screen position, plus the offset of the picture in the window, plus the rounded
    // fraction of its size. For example, shown 400x300 at (20, 80) and fraction (0.5, 0.5) give
    // the window's corner plus (220, 230).
    return desktop.geometry(window).topLeft() + shown.topLeft() +
           QPoint(qRound(fraction.x() * shown.width()), qRound(fraction.y() * shown.height()));
}

void CaptureJourney::dragOnShown(Desktop::Window window, const QRect& shown, QPointF from,
                                 QPointF to)
{
    desktop.drag(onShown(window, shown, from), onShown(window, shown, to));
}

bool CaptureJourney::waitForPicture(Desktop::Window window, const QRect& shown,
                                    const QImage& expected, QImage* last)
{
    parkPointer(window);
    QImage picture;
    const bool same = test::waitUntil(
        [&] {
            // Each poll takes a fresh grab cropped to the picture, and only an exact match ends
            // the wait.
            picture = desktop.grabWindow(window).copy(shown);
            return picture == expected;
        },
        kWaitMs);
    // `last` gets the final look even after a timeout, so the caller can report how it differed.
    if (last)
        *last = picture;
    return same;
}

Desktop::Window CaptureJourney::waitForNewWindow(const std::vector<Desktop::Window>& before)
{
    // 0 stays when nothing new came within kWaitMs; waitUntil's own answer is not needed because
    // `found` carries the result.
    Desktop::Window found = 0;
    test::waitUntil(
        [&] {
            for (const Desktop::Window window : desktop.windowsOf(app.pid())) {
                // The first window of windowsOf that `before` lacks is taken, so with several new
                // ones that order decides.
                if (std::find(before.begin(), before.end(), window) == before.end()) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        kWaitMs);
    return found;
}

std::vector<std::pair<int, int>> CaptureJourney::darkBands(const QImage& look)
{
    // Text and icons are dark on the light bars above the picture.
    constexpr int kDark = 110;
    const auto rowHasDark = [&](int y) {
        for (int x = 0; x < look.width(); ++x) {
            if (qGray(look.pixel(x, y)) < kDark)
                return true;
        }
        return false;
    };
    std::vector<std::pair<int, int>> bands;
    int top = -1;
    // The loop runs one row past the end and treats that row as light, so a band touching the
    // bottom edge is still closed. Dark rows 3 to 5 give the pair (3, 6).
    for (int y = 0; y <= look.height(); ++y) {
        const bool dark = y < look.height() && rowHasDark(y);
        if (dark && top < 0)
            top = y;
        if (!dark && top >= 0) {
            bands.emplace_back(top, y);
            top = -1;
        }
    }
    return bands;
}

QPoint CaptureJourney::titleOf(Desktop::Window editor)
{
    parkPointer(editor);
    const QImage look = desktop.grabWindow(editor);
    const std::vector<std::pair<int, int>> bands = darkBands(look);
    // Band 0 is taken as the menu bar and band 1 as the title, so fewer than two bands means there
    // is no title to click.
    if (bands.size() < 2) {
        ADD_FAILURE() << "the editor shows no title below its menu bar";
        return {};
    }
    const int top = bands[1].first;
    const int bottom = bands[1].second;
    // left and right start out of range so that the first dark pixel sets both. The band holds at
    // least one dark row, so both are always set by the end.
    int left = look.width();
    int right = -1;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < look.width(); ++x) {
            if (qGray(look.pixel(x, y)) < 110) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // The click point is the middle of the dark pixels' horizontal extent and the middle of the
    // band's rows.
    return desktop.geometry(editor).topLeft() + QPoint((left + right) / 2, (top + bottom) / 2);
}

std::vector<QPoint> CaptureJourney::toolbarItems(Desktop::Window editor)
{
    parkPointer(editor);
    const QImage look = desktop.grabWindow(editor);
    const std::vector<std::pair<int, int>> bands = darkBands(look);
    if (bands.size() < 3) {
        ADD_FAILURE() << "the editor shows no toolbar below its title";
        return {};
    }
    const int top = bands[2].first;
    const int bottom = bands[2].second;
    // An item is a run of columns that differ from the bar's own colour; items stand further
    // apart than this.
    constexpr int kGap = 5;
    constexpr int kDifferent = 40;
    // The bar's own colour is read at column 1 on the band's middle row, and a column counts as
    // part of an item when any of its pixels differs from it by more than kDifferent, summed over
    // the three channels.
    const QRgb bar = look.pixel(1, (top + bottom) / 2);
    const auto differs = [&](int x) {
        for (int y = top; y < bottom; ++y) {
            const QRgb p = look.pixel(x, y);
            if (std::abs(qRed(p) - qRed(bar)) + std::abs(qGreen(p) - qGreen(bar)) +
                    std::abs(qBlue(p) - qBlue(bar)) >
                kDifferent)
                return true;
        }
        return false;
    };
    std::vector<QPoint> items;
    const QPoint origin = desktop.geometry(editor).topLeft();
    int start = -1;
    // Starting `last` at -kGap - 1 lets a differing column 0 open an item, since 0 - (-6) = 6 >
    // kGap.
    int last = -kGap - 1;
    for (int x = 0; x <= look.width(); ++x) {
        if (x < look.width() && differs(x)) {
            // A differing column within kGap of the previous one joins the same item. Columns 10
            // to 20 and then 23 to 30 make one item; columns 10 to 20 and then 30 make two.
            if (x - last > kGap)
                start = x;
            last = x;
        } else if (start >= 0 && x - last > kGap) {
            items.push_back(origin + QPoint((start + last) / 2, (top + bottom) / 2));
            start = -1;
        }
    }
    return items;
}

bool CaptureJourney::saveThroughDialog(Desktop::Window editor, const QString& typed,
                                       const QString& expected)
{
    // The editor is made active first so that Ctrl+S reaches it rather than whatever window holds
    // the keyboard.
    desktop.activate(editor);
    desktop.key({QStringLiteral("ctrl+s")});
    const Desktop::Window dialog = waitForAlert(editor);
    if (!dialog) {
        ADD_FAILURE() << "no save dialog came";
        return false;
    }
    step(QStringLiteral("the save dialog for %1").arg(QFileInfo(expected).fileName()));
    if (!typed.isEmpty()) {
        // Ctrl+A selects the proposed name, so the typed one replaces it instead of being added to
        // it.
        desktop.key({QStringLiteral("ctrl+a")});
        test::xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), typed});
    }
    desktop.key({QStringLiteral("Return")});
    // Success needs both the dialog gone and `expected` holding at least one byte.
    const bool saved = test::waitUntil(
        [&] { return !desktop.isShown(dialog) && QFileInfo(expected).size() > 0; }, kWaitMs);
    EXPECT_TRUE(saved) << "the dialog is " << (desktop.isShown(dialog) ? "still up" : "gone")
                       << ", and " << expected.toStdString()
                       << (QFileInfo::exists(expected) ? " is empty" : " is not there");
    return saved;
}

QByteArray CaptureJourney::clipboard(const QString& type)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), type, QStringLiteral("-o")});
    // On a timeout xclip is killed and reaped before the non-fatal failure is recorded, and
    // nothing is answered.
    if (!xclip.waitForFinished(kWaitMs)) {
        xclip.kill();
        xclip.waitForFinished();
        ADD_FAILURE() << "xclip did not answer for " << type.toStdString();
        return {};
    }
    // A non-zero exit answers an empty array without recording a failure.
    return xclip.exitCode() == 0 ? xclip.readAllStandardOutput() : QByteArray();
}

} // namespace scrivlet::e2e
