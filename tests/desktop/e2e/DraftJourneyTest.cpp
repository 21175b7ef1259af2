// SPDX-License-Identifier: GPL-3.0-or-later
// A person marks a capture up; the session ends (a logout sends SIGTERM); the next start brings
// the capture back with every mark, each of which can still be edited, and sets aside a draft it
// cannot read instead of giving up.
#include "JourneyTest.h"

#include "../platform/DesktopTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <signal.h>

namespace scrivlet::e2e {
namespace {

class DraftJourney : public JourneyTest {
protected:
    // The picture part of the window's look, once it is `expected`; `last` gets the last one.
    bool waitForPicture(Desktop::Window window, const QImage& expected, QImage* last)
    {
        return test::waitUntil(
            [&] {
                parkPointer(window);
                const QImage look = desktop.grabWindow(window);
                *last = look.copy(pictureArea(look));
                return *last == expected;
            },
            kWaitMs);
    }

    // Draws an arrow and ends the gesture; answers the new look.
    QImage drawArrowAndWait(Desktop::Window window, QPointF from, QPointF to)
    {
        const QImage before = settledLook(window);
        drawArrow(window, from, to);
        desktop.key({QStringLiteral("Escape")});
        return waitForChange(window, before);
    }
};

TEST_F(DraftJourney, EveryMarkDrawnBeforeSigtermIsBackEditableAndADamagedDraftIsSetAside)
{
    const Desktop::Window editor =
        openPicture(app.writePicture(QStringLiteral("draft.png"), {480, 320}, kPictureColor));
    ASSERT_TRUE(editor);
    drawArrowAndWait(editor, {0.15, 0.2}, {0.45, 0.4});
    const QImage marked = drawArrowAndWait(editor, {0.55, 0.6}, {0.85, 0.85});
    const QImage markedPicture = marked.copy(pictureArea(marked));
    step(QStringLiteral("drew two arrows"));

    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit(kWaitMs)) << "SIGTERM did not end the program";
    step(QStringLiteral("ended with SIGTERM"));
    EXPECT_TRUE(app.exitedNormally() && app.exitCode() == 0)
        << "SIGTERM should end the program as Quit does, with status 0, not kill it";
    ASSERT_EQ(app.drafts().size(), 1) << "the capture left no draft";

    // A draft that is not one (a crash while writing, a disk that lost it) lies beside it.
    const QString damaged = app.path(QStringLiteral("data/scrivlet/Drafts/damaged.scrivlet"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bplist00 this draft was cut off in the middle of");
    }

    // The window may come back elsewhere and in another size: the picture with its marks is
    // what must be the same.
    app.start();
    const Desktop::Window restored = waitForEditor(QStringLiteral("draft.png"));
    ASSERT_TRUE(restored) << "the next start did not reopen the capture";
    QImage picture;
    const bool same = waitForPicture(restored, markedPicture, &picture);
    step(QStringLiteral("started again"));
    ASSERT_TRUE(same) << "the reopened capture differs from the one that ended: "
                      << difference(picture, markedPicture);
    EXPECT_FALSE(QFileInfo::exists(damaged)) << "the damaged draft was not set aside";
    EXPECT_TRUE(QFileInfo::exists(damaged + QStringLiteral(".unreadable")))
        << "the damaged draft was not kept for a person to look at";
    EXPECT_TRUE(test::waitUntil([&] { return desktop.hostsTrayIconOf(app.pid()); }, kWaitMs))
        << "the start-up stopped at the damaged draft";
    EXPECT_EQ(desktop.windowsOf(app.pid()).size(), 1U)
        << "the damaged draft opened a window of its own";

    // A new mark is undone on its own, the reopened ones stay.
    drawArrowAndWait(restored, {0.15, 0.7}, {0.4, 0.9});
    step(QStringLiteral("drew a third arrow"));
    desktop.key({QStringLiteral("ctrl+z")});
    const bool undone = waitForPicture(restored, markedPicture, &picture);
    step(QStringLiteral("undid the third arrow"));
    EXPECT_TRUE(undone) << "Undo did not take back just the new arrow: "
                        << difference(picture, markedPicture);

    // A click on the first arrow's middle selects it: its handles show. A drag moves it.
    const QPointF middle(0.3, 0.3);
    desktop.click(onPicture(restored, middle));
    const bool selected = test::waitUntil(
        [&] {
            const QImage look = desktop.grabWindow(restored);
            return look.copy(pictureArea(look)) != markedPicture;
        },
        kWaitMs);
    step(QStringLiteral("clicked the first arrow"));
    EXPECT_TRUE(selected) << "a click on the reopened arrow did not select it";
    const QPoint oldMiddle = onPicture(restored, middle);
    desktop.drag(oldMiddle, onPicture(restored, {0.3, 0.5}));
    desktop.key({QStringLiteral("Escape")});
    const QImage moved = settledLook(restored);
    step(QStringLiteral("moved the first arrow"));
    const QPoint oldInWindow = oldMiddle - desktop.geometry(restored).topLeft();
    EXPECT_EQ(moved.pixel(oldInWindow), kPictureColor.rgb())
        << "the first arrow is still where it was";
    EXPECT_NE(moved.pixel(oldInWindow + QPoint(0, qRound(0.2 * pictureArea(moved).height()))),
              kPictureColor.rgb())
        << "the first arrow is not where it was moved to";

    desktop.key({QStringLiteral("ctrl+z"), QStringLiteral("Escape")});
    const bool back = waitForPicture(restored, markedPicture, &picture);
    step(QStringLiteral("undid the move"));
    EXPECT_TRUE(back) << "Undo did not put the reopened arrow back: "
                      << difference(picture, markedPicture);
}

} // namespace
} // namespace scrivlet::e2e
