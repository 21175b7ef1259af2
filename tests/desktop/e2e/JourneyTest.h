// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Desktop.h"
#include "ScrivletApp.h"
#include "StepShots.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace scrivlet::e2e {

// The base of every end-to-end journey: the real program (app) in a home of its own, on the
// desktop of the suite's session (Xvfb, openbox, a tray host, a private session bus), driven
// only from outside (desktop), with a screenshot of each step (step()).
//
// A journey reads like what a person does:
//
//     const Desktop::Window editor = openPicture(app.writePicture(...));
//     ASSERT_TRUE(editor);
//     const QImage fresh = settledLook(editor);
//     drawArrow(editor, {0.2, 0.3}, {0.6, 0.5});
//     step("drew an arrow");
//     desktop.key({"ctrl+z"});
//     EXPECT_TRUE(waitForLook(editor, fresh)) << ...;
//
// Helpers that look for something wait for it (kWaitMs at most) and fail the test with what
// they saw when it does not come; the ones that answer a window answer 0 then.
class JourneyTest : public testing::Test {
protected:
    // Long enough for a loaded machine; a journey that passes never waits this long.
    static constexpr int kWaitMs = 20000;
    // The colour of the pictures the journeys open: marks and window parts never have it, so
    // the picture is easy to find in a screenshot.
    static inline const QColor kPictureColor{0x3d, 0x7e, 0xb8};

    void SetUp() override;
    void TearDown() override;

    // Saves what the whole screen shows now as the next step.
    void step(const QString& name);

    // Starts the program with `file` on its command line and waits for its editor window (the
    // window titled after the file), active and drawn. 0 when it did not come.
    Desktop::Window openPicture(const QString& file);
    // Waits for a shown editor window of the running program titled starting with `title`, and
    // makes it active. 0 when none came.
    Desktop::Window waitForEditor(const QString& title);

    // Waits for an alert of the running program over `owner` (any alert of it when `owner` is
    // 0) and for it to have the keyboard, as an alert takes it. 0 when none came.
    Desktop::Window waitForAlert(Desktop::Window owner);

    // The window's own pixels once it has stopped changing (the pointer moved off it first, so
    // no hover shows). The program says nowhere that it has finished drawing, so "stopped
    // changing" means unchanged for kQuietMs.
    QImage settledLook(Desktop::Window window);
    // Waits until the window looks exactly like `expected`; `last` gets the last look.
    bool waitForLook(Desktop::Window window, const QImage& expected, QImage* last = nullptr);
    // Waits until the window looks different from `before` and then settles; answers the new
    // look (or the old one, having failed the test, when nothing changed).
    QImage waitForChange(Desktop::Window window, const QImage& before);

    // Where the picture is in a look of its window (the area of kPictureColor).
    static QRect pictureArea(const QImage& look);
    // A point on the picture shown in `window`, given as fractions of its width and height, in
    // screen coordinates.
    QPoint onPicture(Desktop::Window window, QPointF fraction);
    // Drags with the left button from `from` to `to` on the picture (fractions, as above): with
    // the editor's default tool, an arrow.
    void drawArrow(Desktop::Window window, QPointF from, QPointF to);
    // Moves the pointer onto the window manager's title bar of `window`, off its content.
    void parkPointer(Desktop::Window window);

    // How two looks differ, for a failure message: their sizes, or how many pixels differ and
    // where.
    static std::string difference(const QImage& actual, const QImage& expected);

    Desktop desktop;
    ScrivletApp app;
    StepShots shots;

private:
    static constexpr int kQuietMs = 300;
};

} // namespace scrivlet::e2e
