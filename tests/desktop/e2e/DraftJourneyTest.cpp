// SPDX-License-Identifier: GPL-3.0-or-later
// A person marks a capture up; the session ends (a logout sends SIGTERM); the next start brings
// the capture back with its mark, which can still be edited.
#include "JourneyTest.h"

#include "../platform/DesktopTestSupport.h"

#include <signal.h>

namespace scrivlet::e2e {
namespace {

using DraftJourney = JourneyTest;

TEST_F(DraftJourney, AMarkDrawnBeforeSigtermIsBackAndSelectable)
{
    const Desktop::Window editor =
        openPicture(app.writePicture(QStringLiteral("draft.png"), {480, 320}, kPictureColor));
    ASSERT_TRUE(editor);
    const QImage fresh = settledLook(editor);
    drawArrow(editor, {0.25, 0.3}, {0.75, 0.6});
    desktop.key({QStringLiteral("Escape")});
    const QImage marked = waitForChange(editor, fresh);
    const QImage markedPicture = marked.copy(pictureArea(marked));
    step(QStringLiteral("drew an arrow"));

    app.signal(SIGTERM);
    ASSERT_TRUE(app.waitForExit(kWaitMs)) << "SIGTERM did not end the program";
    step(QStringLiteral("ended with SIGTERM"));
    EXPECT_TRUE(app.exitedNormally() && app.exitCode() == 0)
        << "SIGTERM should end the program as Quit does, with status 0, not kill it";

    // The window may come back elsewhere and in another size: the picture with its mark is
    // what must be the same.
    app.start();
    const Desktop::Window restored = waitForEditor(QStringLiteral("draft.png"));
    ASSERT_TRUE(restored) << "the next start did not reopen the capture";
    QImage picture;
    const bool same = test::waitUntil(
        [&] {
            parkPointer(restored);
            const QImage look = desktop.grabWindow(restored);
            picture = look.copy(pictureArea(look));
            return picture == markedPicture;
        },
        kWaitMs);
    step(QStringLiteral("started again"));
    ASSERT_TRUE(same) << "the reopened capture differs from the one that ended: "
                      << difference(picture, markedPicture);

    // A click on the arrow's middle selects it: its handles show.
    desktop.click(onPicture(restored, {0.5, 0.45}));
    const bool selected = test::waitUntil(
        [&] {
            const QImage look = desktop.grabWindow(restored);
            return look.copy(pictureArea(look)) != markedPicture;
        },
        kWaitMs);
    step(QStringLiteral("clicked the arrow"));
    EXPECT_TRUE(selected) << "a click on the reopened arrow did not select it";
}

} // namespace
} // namespace scrivlet::e2e
