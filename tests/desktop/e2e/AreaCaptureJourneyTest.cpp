// SPDX-License-Identifier: GPL-3.0-or-later
// A person takes part of the screen with the system-wide shortcut, marks it up with each tool,
// steps back and forth through the marks, and saves the picture in two formats and under a new
// name.
#include "CaptureJourney.h"
#include "PatternScreen.h"

#include "../platform/DesktopTestSupport.h"

#include <QFileInfo>

#include <functional>
#include <string>
#include <vector>

namespace scrivlet::e2e {
namespace {

using AreaCaptureJourney = CaptureJourney;

// What the pattern shows in `area` of the screen.
QImage patternIn(const QRect& area)
{
    QImage picture(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            picture.setPixel(x, y, PatternScreen::colorAt(area.topLeft() + QPoint(x, y)));
    return picture;
}

// Where each mark goes, as fractions of the picture: apart from each other and from the middle,
// where the emoji lands.
constexpr QPointF kArrowFrom{0.06, 0.12};
constexpr QPointF kArrowTo{0.40, 0.12};
constexpr QPointF kBoxFrom{0.60, 0.08};
constexpr QPointF kBoxTo{0.94, 0.36};
constexpr QPointF kHighlightFrom{0.05, 0.58};
constexpr QPointF kHighlightTo{0.30, 0.94};
constexpr QPointF kPenFrom{0.38, 0.66};
constexpr QPointF kPenTo{0.56, 0.92};
constexpr QPointF kPixelateFrom{0.66, 0.58};
constexpr QPointF kPixelateTo{0.95, 0.94};
constexpr QPointF kTextAt{0.06, 0.30};
constexpr QPointF kMiddle{0.5, 0.5};
// How far a mark may reach past the points of its gesture: an arrow's head, a stroke's width.
constexpr int kReach = 24;

// The bounding box of the pixels where two pictures of one size differ.
QRect changedArea(const QImage& a, const QImage& b)
{
    QRect changed;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

std::string describe(const QRect& r)
{
    return QStringLiteral("%1x%2 px at (%3, %4)")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toStdString();
}

// The mean difference of the colour channels of two pictures of one size (255 when the sizes
// differ).
double meanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return double(sum) / (3.0 * a.width() * a.height());
}

TEST_F(AreaCaptureJourney, MarksSavesAndRenamesTheDraggedArea)
{
    const PatternScreen pattern;
    startInTray();
    step(QStringLiteral("the program waits in the tray"));

    ASSERT_TRUE(startCapture(QStringLiteral("ctrl+shift+5"))) << "no capture overlay came";
    step(QStringLiteral("the capture overlay is up"));
    const QRect area(300, 170, 400, 300);
    desktop.drag(area.topLeft(), area.topLeft() + QPoint(area.width(), area.height()));
    const Desktop::Window editor = waitForCaptureEditor();
    ASSERT_TRUE(editor);
    const QImage opened = settledLook(editor);
    step(QStringLiteral("the editor shows the dragged area"));
    const QImage captured = patternIn(area);
    const QRect shown = findShown(opened, captured);
    ASSERT_FALSE(shown.isEmpty()) << "the editor does not show the dragged area pixel for pixel";

    // Each gesture as a person makes it, the tool picked with its key or on the toolbar; Escape
    // after each leaves the new mark unselected, so each look is of the marks alone.
    const auto drag = [&](QPointF from, QPointF to) { dragOnShown(editor, shown, from, to); };
    const auto pickTool = [&](const char* key) { desktop.key({QString::fromLatin1(key)}); };
    // `from` and `to` are the ends of the drag that makes the mark (the click, for a text and an
    // emoji); every pixel the mark changes lies within `within`, except that a highlight veils
    // the rest of the picture.
    const struct {
        const char* made;
        QPointF from;
        QPointF to;
        QRectF within;
        std::function<void()> gesture;
    } gestures[] = {
        {"an arrow", kArrowFrom, kArrowTo, QRectF(kArrowFrom, kArrowTo),
         [&] { drag(kArrowFrom, kArrowTo); }},
        {"a rectangle", kBoxFrom, kBoxTo, QRectF(kBoxFrom, kBoxTo),
         [&] { pickTool("s"), drag(kBoxFrom, kBoxTo); }},
        {"a highlight", kHighlightFrom, kHighlightTo, QRectF(0, 0, 1, 1),
         [&] { pickTool("o"), drag(kHighlightFrom, kHighlightTo); }},
        {"a pen stroke", kPenFrom, kPenTo, QRectF(kPenFrom, kPenTo),
         [&] { pickTool("p"), drag(kPenFrom, kPenTo); }},
        {"a pixelated area", kPixelateFrom, kPixelateTo, QRectF(kPixelateFrom, kPixelateTo),
         [&] { pickTool("b"), drag(kPixelateFrom, kPixelateTo); }},
        {"a typed text", kTextAt, kTextAt, QRectF(kTextAt, QPointF(0.5, 0.45)),
         [&] {
             pickTool("t");
             desktop.click(onShown(editor, shown, kTextAt));
             test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                            QStringLiteral("Journey")});
         }},
        {"an emoji", kMiddle, kMiddle, QRectF(0.4, 0.36, 0.2, 0.28),
         [&] {
             const std::vector<QPoint> items = toolbarItems(editor);
             ASSERT_GE(items.size(), 8u) << "the toolbar shows " << items.size() << " items";
             const std::vector<Desktop::Window> before = desktop.windowsOf(app.pid());
             desktop.click(items[7]);
             const Desktop::Window picker = waitForNewWindow(before);
             ASSERT_TRUE(picker) << "the emoji picker did not open";
             test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                            QStringLiteral("grinning")});
             settledLook(picker);
             step(QStringLiteral("the emoji picker, searched"));
             desktop.key({QStringLiteral("Return")});
             // The picker goes with the choice and gives the keyboard back, so the next key
             // picks a tool again.
             EXPECT_TRUE(test::waitUntil([&] { return !desktop.isShown(picker); }, kWaitMs))
                 << "the emoji picker stayed open";
             EXPECT_TRUE(test::waitUntil([&] { return desktop.activeWindow() == editor; }, kWaitMs))
                 << "the editor did not get the keyboard back from the emoji picker";
         }},
    };
    std::vector<QImage> pictures{opened.copy(shown)};
    QImage look = opened;
    for (const auto& made : gestures) {
        made.gesture();
        ASSERT_FALSE(HasFatalFailure());
        desktop.key({QStringLiteral("Escape")});
        look = waitForChange(editor, look);
        step(QStringLiteral("made %1").arg(QString::fromLatin1(made.made)));
        pictures.push_back(look.copy(shown));
        const QRect changed = changedArea(pictures.back(), pictures[pictures.size() - 2]);
        ASSERT_FALSE(changed.isEmpty()) << "making " << made.made << " changed nothing";
        const auto at = [&](QPointF f) {
            return QPoint(qRound(f.x() * shown.width()), qRound(f.y() * shown.height()));
        };
        const QRect within = QRect(at(made.within.topLeft()), at(made.within.bottomRight()))
                                 .normalized()
                                 .adjusted(-kReach, -kReach, kReach, kReach);
        EXPECT_TRUE(within.contains(changed))
            << made.made << " changed " << describe(changed) << ", out of " << describe(within);
        const QRect reached = changed.adjusted(-4, -4, 4, 4);
        EXPECT_TRUE(reached.contains(at(made.from)) && reached.contains(at(made.to)))
            << made.made << " changed only " << describe(changed);
    }
    // The highlight leaves its own inside as it was and veils the rest.
    const QRect highlighted =
        QRect(onShown(editor, shown, kHighlightFrom), onShown(editor, shown, kHighlightTo))
            .translated(-desktop.geometry(editor).topLeft() - shown.topLeft())
            .adjusted(6, 6, -6, -6);
    EXPECT_EQ(pictures.back().copy(highlighted), captured.copy(highlighted))
        << "the highlighted area is not the captured one";
    EXPECT_NE(pictures.back().pixel(shown.width() - 2, 2), captured.pixel(shown.width() - 2, 2))
        << "the picture outside the highlight is not veiled";

    // Undo takes back one gesture at a time, newest first, and Redo brings each back in turn.
    const size_t marks = pictures.size() - 1;
    for (size_t count = marks; count > 0; --count) {
        desktop.key({QStringLiteral("ctrl+z"), QStringLiteral("Escape")});
        QImage picture;
        const bool back = waitForPicture(editor, shown, pictures[count - 1], &picture);
        ASSERT_TRUE(back) << "Ctrl+Z with " << count << " marks should leave " << count - 1 << ": "
                          << difference(picture, pictures[count - 1]);
    }
    step(QStringLiteral("undid every mark"));
    // Each Redo brings back exactly one mark where it was made. (The canvas shows a text redone
    // from the document a pixel away from how it showed it just after typing, so the looks
    // after Redo are compared with the ones before it rather than with those of the gestures.)
    QImage redone = pictures.front();
    for (size_t count = 1; count <= marks; ++count) {
        desktop.key({QStringLiteral("shift+ctrl+z"), QStringLiteral("Escape")});
        const QImage before = redone;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                redone = settledLook(editor).copy(shown);
                return redone != before;
            },
            kWaitMs))
            << "Shift+Ctrl+Z brought back nothing for mark " << count;
        const QRect changed = changedArea(redone, before);
        const QRect made = changedArea(pictures[count], pictures[count - 1]);
        EXPECT_TRUE(made.adjusted(-2, -2, 2, 2).contains(changed) &&
                    changed.adjusted(-2, -2, 2, 2).contains(made))
            << "Shift+Ctrl+Z changed " << describe(changed) << " for mark " << count
            << ", which was made over " << describe(made);
    }
    step(QStringLiteral("redid every mark"));
    const QImage marked = redone;

    // Saved as PNG the file holds exactly what the editor shows; as JPEG, nearly.
    const QString png = app.path(QStringLiteral("marked.png"));
    ASSERT_TRUE(saveThroughDialog(editor, png, png));
    settledLook(editor);
    step(QStringLiteral("saved as PNG"));
    const QImage savedPng = QImage(png).convertToFormat(QImage::Format_RGB32);
    shots.save(QStringLiteral("the saved PNG"), savedPng);
    EXPECT_EQ(savedPng, marked) << difference(savedPng, marked);
    const QString jpeg = app.path(QStringLiteral("marked.jpg"));
    ASSERT_TRUE(saveThroughDialog(editor, jpeg, jpeg));
    settledLook(editor);
    step(QStringLiteral("saved as JPEG"));
    const QImage savedJpeg = QImage(jpeg).convertToFormat(QImage::Format_RGB32);
    shots.save(QStringLiteral("the saved JPEG"), savedJpeg);
    EXPECT_LT(meanDifference(savedJpeg, marked), 4.0) << "the JPEG is far from the picture";

    // A new name typed into the title is the name the next save proposes.
    const std::vector<Desktop::Window> beforeRename = desktop.windowsOf(app.pid());
    desktop.click(titleOf(editor));
    const Desktop::Window rename = waitForNewWindow(beforeRename);
    ASSERT_TRUE(rename) << "a click on the title did not open the rename field";
    test::xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
                   QStringLiteral("Marked Area")});
    step(QStringLiteral("typed a new name"));
    desktop.key({QStringLiteral("Return")});
    ASSERT_TRUE(test::waitUntil(
        [&] { return desktop.name(editor).startsWith(QStringLiteral("Marked Area.jpg")); },
        kWaitMs))
        << "the window is titled \"" << desktop.name(editor).toStdString() << "\"";
    settledLook(editor);
    step(QStringLiteral("renamed"));
    const QString renamed = app.path(QStringLiteral("Marked Area.jpg"));
    ASSERT_TRUE(saveThroughDialog(editor, QString(), renamed));
    EXPECT_LT(meanDifference(QImage(renamed).convertToFormat(QImage::Format_RGB32), marked), 4.0);
}

} // namespace
} // namespace scrivlet::e2e
