// SPDX-License-Identifier: GPL-3.0-or-later
// A person marks up a screen recording and quits: a recording is never kept as a draft, so the
// program asks before it throws the marks away.
#include "Accessibility.h"
#include "RecordingJourney.h"

#include "../platform/DesktopTestSupport.h"

#include <QFileInfo>

namespace scrivlet::e2e {
namespace {

using QuitRecordingJourney = RecordingJourney;

// A single run covers both answers to the alert: Cancel first, which must leave everything as it
// was, then Discard on the same edited recording.
TEST_F(QuitRecordingJourney, QuitAsksToDiscardTheRecordingCancelKeepsItDiscardEnds)
{
    // What the alert says is read as a screen reader reads it.
    Accessibility accessibility;
    // Reading the alert's text needs the accessibility bus. When it cannot be enabled, the test
    // stops and reports why.
    ASSERT_TRUE(accessibility.enable()) << accessibility.error().toStdString();
    const Desktop::Window editor = recordPattern(1000);
    ASSERT_TRUE(editor);
    const QImage fresh = settledLook(editor);
    // The drag lies between 0.2, 0.55 and 0.75, 0.85 of the movie, below the strip. Escape follows
    // before the changed look is awaited.
    desktop.drag(onMovie(editor, {0.2, 0.55}), onMovie(editor, {0.75, 0.85}));
    desktop.key({QStringLiteral("Escape")});
    // `marked` is the look that Cancel must leave untouched later on.
    const QImage marked = waitForChange(editor, fresh);
    step(QStringLiteral("drew an arrow on the recording"));

    desktop.key({QStringLiteral("ctrl+q")});
    Desktop::Window alert = waitForAlert(editor);
    step(QStringLiteral("Ctrl+Q asks about the edited recording"));
    ASSERT_TRUE(alert) << "Quit did not ask before discarding the edited recording";
    QStringList says;
    // The alert's texts can reach the accessibility tree after its window shows, so they are
    // polled until the heading is there.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            says = accessibility.alertTexts(app.pid());
            return says.contains(QStringLiteral("Discard image?"));
        },
        kWaitMs))
        << "the alert says: " << says.join(QStringLiteral(" | ")).toStdString();
    // The body and both buttons must each be read in what the alert says.
    for (const char* text : {"Your changes will be lost.", "Discard", "Cancel"})
        EXPECT_TRUE(says.contains(QString::fromLatin1(text)))
            << "the alert lacks \"" << text
            << "\": " << says.join(QStringLiteral(" | ")).toStdString();

    desktop.key({QStringLiteral("Escape")}); // Cancel
    EXPECT_TRUE(test::waitUntil([&] { return !desktop.isShown(alert); }, kWaitMs))
        << "Escape did not answer the alert";
    QImage look;
    // The editor must settle back to exactly the marked look.
    const bool kept = waitForLook(editor, marked, &look);
    step(QStringLiteral("answered Cancel"));
    EXPECT_TRUE(kept) << "the recording changed: " << difference(look, marked);
    EXPECT_TRUE(app.isRunning()) << "the program ended although Quit was cancelled";
    EXPECT_TRUE(QFileInfo::exists(movieFile())) << "the kept recording lost its movie";

    // The editor is activated again after the alert closes, so that the second Ctrl+Q goes to it.
    desktop.activate(editor);
    desktop.key({QStringLiteral("ctrl+q")});
    alert = waitForAlert(editor);
    step(QStringLiteral("Ctrl+Q asks again"));
    ASSERT_TRUE(alert) << "the second Quit did not ask";
    // Return picks the default button, Discard, which must end the program.
    desktop.key({QStringLiteral("Return")}); // Discard, the default button
    const bool ended = app.waitForExit(kWaitMs);
    step(QStringLiteral("answered Discard"));
    ASSERT_TRUE(ended) << "the program still runs after Quit and Discard";
    // A normal exit with code 0, not a crash.
    EXPECT_TRUE(app.exitedNormally());
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
} // namespace scrivlet::e2e
