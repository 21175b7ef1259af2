// SPDX-License-Identifier: GPL-3.0-or-later
#include "JourneyTest.h"

#include "../platform/DesktopTestSupport.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>

namespace scrivlet::e2e {

void JourneyTest::SetUp()
{
    // The session's tray host (desktop-session.sh --tray) may still be starting.
    ASSERT_TRUE(test::waitUntil([&] { return desktop.hasTray(); }, kWaitMs))
        << "the desktop session has no tray host";
}

void JourneyTest::TearDown()
{
    // The extra screenshot is taken before app.end(), so it shows the screen at the moment of the
    // failure.
    if (HasFailure())
        step(QStringLiteral("when the test failed"));
    app.end();
}

void JourneyTest::step(const QString& name)
{
    shots.save(name, desktop.grabScreen());
}

Desktop::Window JourneyTest::openPicture(const QString& file)
{
    // When the start fails this adds no failure of its own; the caller's ASSERT on the 0 reports
    // it.
    app.start({file});
    if (!app.isRunning())
        return 0;
    // Only the file name is used, because the editor's title starts with the file name and not its
    // folder, and waitForWindow matches a title prefix.
    return waitForEditor(QFileInfo(file).fileName());
}

Desktop::Window JourneyTest::waitForEditor(const QString& title)
{
    const Desktop::Window window = desktop.waitForWindow(app.pid(), title, kWaitMs);
    if (!window) {
        ADD_FAILURE() << "no editor window titled \"" << title.toStdString() << "\" came";
        return 0;
    }
    // Activation makes the keys that key() sends next reach this window.
    desktop.activate(window);
    return window;
}

Desktop::Window JourneyTest::waitForAlert(Desktop::Window owner)
{
    const Desktop::Window alert = desktop.waitForDialog(app.pid(), owner, kWaitMs);
    if (alert) {
        // A shown alert is not enough: keys sent before it has the focus would go to the window
        // behind it.
        EXPECT_TRUE(test::waitUntil([&] { return desktop.activeWindow() == alert; }, kWaitMs))
            << "the alert did not get the keyboard";
    }
    return alert;
}

QImage JourneyTest::settledLook(Desktop::Window window)
{
    parkPointer(window);
    QImage look = desktop.grabWindow(window);
    QElapsedTimer unchanged;
    unchanged.start();
    // Every poll grabs again, and any change restarts the quiet timer. The result comes once
    // kQuietMs (300 ms) passes with identical grabs. A null grab never counts as settled. On
    // timeout the last grab is returned, with the test failed.
    const bool settled = test::waitUntil(
        [&] {
            QImage now = desktop.grabWindow(window);
            if (now != look) {
                look = std::move(now);
                unchanged.restart();
            }
            return !look.isNull() && unchanged.elapsed() >= kQuietMs;
        },
        kWaitMs);
    EXPECT_TRUE(settled) << "the window kept changing";
    return look;
}

bool JourneyTest::waitForLook(Desktop::Window window, const QImage& expected, QImage* last)
{
    parkPointer(window);
    QImage look;
    // The comparison is exact and includes the size, so a window of another size never matches.
    // `last` gets the final grab even on timeout.
    const bool same = test::waitUntil(
        [&] {
            look = desktop.grabWindow(window);
            return look == expected;
        },
        kWaitMs);
    if (last)
        *last = look;
    return same;
}

QImage JourneyTest::waitForChange(Desktop::Window window, const QImage& before)
{
    parkPointer(window);
    const bool changed =
        test::waitUntil([&] { return desktop.grabWindow(window) != before; }, kWaitMs);
    EXPECT_TRUE(changed) << "the window did not change";
    // When the window did change, the look is taken only after it settles, so a drawing still in
    // progress is not the answer.
    return changed ? settledLook(window) : before;
}

QRect JourneyTest::pictureArea(const QImage& look)
{
    // Grabs are RGB32, so each pixel reads as one QRgb with full alpha, just as QColor::rgb()
    // gives.
    const QRgb picture = kPictureColor.rgb();
    QRect area;
    for (int y = 0; y < look.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(look.constScanLine(y));
        for (int x = 0; x < look.width(); ++x) {
            if (line[x] == picture)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

QPoint JourneyTest::onPicture(Desktop::Window window, QPointF fraction)
{
    const QRect area = pictureArea(desktop.grabWindow(window));
    EXPECT_FALSE(area.isEmpty()) << "the window shows no picture";
    // Example: picture area (10, 40, 480, 320) and fraction (0.3, 0.3) give (10+144, 40+96) =
    // (154, 136) in the window, then shifted by the window's top-left on the screen.
    return desktop.geometry(window).topLeft() + area.topLeft() +
           QPoint(qRound(fraction.x() * area.width()), qRound(fraction.y() * area.height()));
}

void JourneyTest::drawArrow(Desktop::Window window, QPointF from, QPointF to)
{
    desktop.drag(onPicture(window, from), onPicture(window, to));
}

void JourneyTest::parkPointer(Desktop::Window window)
{
    const QRect content = desktop.geometry(window);
    const int titleBar = desktop.frameExtents(window).top();
    // The pointer goes halfway up the title bar: with a bar 20 pixels high, 10 pixels above the
    // content. With no frame, (0+1)/2 is 0 and the pointer lands on the content's top row.
    desktop.movePointer(QPoint(content.center().x(), content.top() - (titleBar + 1) / 2));
}

std::string JourneyTest::difference(const QImage& actual, const QImage& expected)
{
    // The size is checked first, because the pixel loop below walks both images by the first one's
    // size.
    if (actual.size() != expected.size()) {
        return QStringLiteral("the window is %1x%2 px, expected %3x%4 px")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height())
            .toStdString();
    }
    // Both images become RGB32, so a difference in format alone is not counted as a pixel
    // difference.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (lineA[x] != lineB[x]) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    // The count and the bounding box of the differing pixels are in window coordinates, as grabs
    // of the window give them.
    if (count == 0)
        return "no pixel differs";
    return QStringLiteral("%1 pixels differ, within %2x%3 px at (%4, %5) of the window")
        .arg(count)
        .arg(where.width())
        .arg(where.height())
        .arg(where.x())
        .arg(where.y())
        .toStdString();
}

} // namespace scrivlet::e2e
