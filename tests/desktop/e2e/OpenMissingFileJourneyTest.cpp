// SPDX-License-Identifier: GPL-3.0-or-later
// A person opens a file that is not there (from a shell, so a second launch hands it to the
// running program) while a capture is open.
#include "JourneyTest.h"

#include "../platform/DesktopTestSupport.h"

namespace scrivlet::e2e {
namespace {

using OpenMissingFileJourney = JourneyTest;

TEST_F(OpenMissingFileJourney, TheCaptureStaysAndAnAlertAppears)
{
    const Desktop::Window editor =
        openPicture(app.writePicture(QStringLiteral("kept.png"), {480, 320}, kPictureColor));
    ASSERT_TRUE(editor);
    const QImage before = settledLook(editor);
    step(QStringLiteral("the capture opened"));

    ASSERT_EQ(app.launchAgain({app.path(QStringLiteral("gone.png"))}, kWaitMs), 0)
        << "the second launch did not hand the file over";
    // Whichever comes first: an alert (over the capture or on its own), or the capture going.
    Desktop::Window alert = 0;
    test::waitUntil(
        [&] {
            alert = desktop.dialogOf(app.pid(), 0);
            return alert || !desktop.isShown(editor);
        },
        kWaitMs);
    step(QStringLiteral("opened the missing file"));
    ASSERT_TRUE(desktop.isShown(editor)) << "opening a missing file closed the capture";
    ASSERT_TRUE(alert) << "no alert said that the file could not be opened";

    ASSERT_EQ(waitForAlert(0), alert);
    desktop.key({QStringLiteral("Return")});
    EXPECT_TRUE(test::waitUntil([&] { return !desktop.isShown(alert); }, kWaitMs))
        << "Return did not close the alert";
    QImage look;
    const bool unchanged = waitForLook(editor, before, &look);
    step(QStringLiteral("closed the alert"));
    EXPECT_TRUE(unchanged) << "the capture changed: " << difference(look, before);
}

} // namespace
} // namespace scrivlet::e2e
