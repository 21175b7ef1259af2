// SPDX-License-Identifier: GPL-3.0-or-later
// A person draws two arrows and takes them back and forth with the keyboard.
#include "JourneyTest.h"

namespace scrivlet::e2e {
namespace {

using UndoRedoJourney = JourneyTest;

TEST_F(UndoRedoJourney, TheKeysUndoAndRedoEachMark)
{
    const Desktop::Window editor =
        openPicture(app.writePicture(QStringLiteral("undo.png"), {480, 320}, kPictureColor));
    ASSERT_TRUE(editor);
    const QImage fresh = settledLook(editor);
    step(QStringLiteral("the capture opened"));

    // Escape leaves a new mark unselected, so each look below is of the marks alone and not of
    // which one happens to be selected.
    drawArrow(editor, {0.15, 0.25}, {0.55, 0.4});
    desktop.key({QStringLiteral("Escape")});
    const QImage oneMark = waitForChange(editor, fresh);
    step(QStringLiteral("drew the first arrow"));
    drawArrow(editor, {0.2, 0.8}, {0.8, 0.6});
    desktop.key({QStringLiteral("Escape")});
    const QImage twoMarks = waitForChange(editor, oneMark);
    step(QStringLiteral("drew the second arrow"));
    ASSERT_NE(oneMark, fresh) << "the first drag drew nothing";
    ASSERT_NE(twoMarks, oneMark) << "the second drag drew nothing";

    const struct {
        const char* keys;
        const char* shows;
        const QImage& expected;
    } presses[] = {
        {"ctrl+z", "the first arrow alone", oneMark},
        {"ctrl+z", "the picture as it opened", fresh},
        {"ctrl+shift+z", "the first arrow again", oneMark},
        {"ctrl+y", "both arrows again", twoMarks},
    };
    for (const auto& press : presses) {
        desktop.key({QString::fromLatin1(press.keys), QStringLiteral("Escape")});
        QImage look;
        const bool shown = waitForLook(editor, press.expected, &look);
        step(QStringLiteral("%1 shows %2")
                 .arg(QString::fromLatin1(press.keys), QString::fromLatin1(press.shows)));
        ASSERT_TRUE(shown) << press.keys << " should show " << press.shows << ": "
                           << difference(look, press.expected);
    }
}

} // namespace
} // namespace scrivlet::e2e
