// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window on a real X server: a picture with one mark of every kind, the colour
// popover open, saved as a PNG a person can look at (editor-window.png next to the test).
#include "editor/EditorConstants.h"
#include "editor/Tool.h"
#include "editor/canvas/CanvasView.h"
#include "editor/canvas/CanvasViewController.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/content/ContentViewController.h"
#include "editor/interaction/CanvasInteraction.h"
#include "editor/popover/Popover.h"
#include "editor/toolbar/EditorToolbar.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "model/marks/Text.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// A picture worth marking up: a sky gradient with a few blocks of "interface" on it.
QImage samplePicture()
{
    QImage pixels(640, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&pixels);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(0x9c, 0xc9, 0xf2));
    sky.setColorAt(1, QColor(0xf4, 0xf8, 0xfc));
    p.fillRect(pixels.rect(), sky);
    p.fillRect(40, 40, 560, 60, QColor(0x2b, 0x3a, 0x55));
    p.fillRect(40, 130, 260, 220, Qt::white);
    p.fillRect(340, 130, 260, 220, Qt::white);
    p.setPen(QColor(0x44, 0x44, 0x44));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    p.drawText(QRect(60, 150, 220, 180), Qt::TextWordWrap,
               QStringLiteral("Scrivlet marks up what you capture: arrows, shapes, highlights, "
                              "pen strokes, blur and text."));
    return pixels;
}

class EditorWindowScreenshot : public ::testing::Test {
    // First, so the settings go back after everything that could still write them: the window
    // counts its openings.
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey, keys::fontSize};

public:
    ~EditorWindowScreenshot() override
    {
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    EditorWindowScreenshot()
    {
        Graphic::registerDefaults(UserDefaults::standard());
        document.setImage(std::make_unique<Image>(Picture::fromPixels(samplePicture())));
    }

    static void settle(int ms = 50)
    {
        QTest::qWait(ms);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    CanvasInteraction& gestures()
    {
        return editor->contentViewController().canvasViewController()->interaction();
    }
    // A drag with `tool` from `from` to `to`, as the canvas gets it.
    void drag(Tool tool, Point from, Point to)
    {
        editor->windowController().setCurrentTool(tool);
        editor->contentViewController().canvasViewController()->canvasView()->setFocus();
        settle();
        gestures().mouseDown(from, 1);
        for (int step = 1; step <= 8; ++step) {
            const double t = step / 8.0;
            // A little wave, so a pen stroke looks drawn by hand.
            const double wave = tool == Tool::Pen ? 12 * std::sin(t * 6.28) : 0;
            gestures().mouseDragged(
                {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t + wave},
                Qt::NoModifier);
        }
        gestures().mouseUp(to);
        settle();
    }

    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
};

TEST_F(EditorWindowScreenshot, AWindowWithEveryMarkAndTheColourPopover)
{
    editor = std::make_unique<EditorDocumentWindow>(document);
    editor->bringToFront();
    EditorWindowWidget& window = *editor->widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle(200);

    // Canvas points are y-up from the picture's bottom-left corner.
    drag(Tool::Arrow, {420, 60}, {560, 160});
    drag(Tool::Line, {60, 30}, {280, 30});
    drag(Tool::Rectangle, {360, 200}, {580, 260});
    drag(Tool::Oval, {60, 200}, {200, 250});
    drag(Tool::RectangleOverlay, {50, 300}, {330, 345});
    drag(Tool::OvalOverlay, {450, 295}, {590, 355});
    drag(Tool::Pen, {360, 100}, {560, 100});
    drag(Tool::Pixelate, {60, 150}, {300, 190});
    drag(Tool::Text, {360, 150}, {360, 150});
    if (QWidget* field = QApplication::focusWidget())
        QTest::keyClicks(field, QStringLiteral("Looks good!"));
    editor->contentViewController().canvasViewController()->stopEditingText();
    NotificationCenter::defaultCenter().post(
        notifications::createEmojiText, &editor->windowController(),
        {{notifications::createEmojiTextKey, QString::fromUtf8("🎉")}});
    editor->windowController().setCurrentTool(Tool::Arrow);
    settle(200);
    EXPECT_EQ(document.graphics().size(), 10u) << "one mark of every kind and an emoji";

    ColorPickerButton* colour = editor->windowController().toolbar()->colorPickerButton();
    QTest::mouseClick(colour, Qt::LeftButton);
    settle(300);
    Popover* popover = editor->windowController().colorPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isShown());
    EXPECT_GE(popover->geometry().top(), colour->mapToGlobal(QPoint(0, colour->height())).y());

    const QRect area = window.frameGeometry().united(popover->frameGeometry());
    const QPixmap shot =
        window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = QStringLiteral(SCRIVLET_TEST_OUTPUT_DIR "/editor-window.png");
    ASSERT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::cout << "Screenshot: " << path.toStdString() << std::endl;

    // The popover sits on top where it is shown: its frame colour, not the canvas, is there.
    const QImage image = shot.toImage();
    const QPoint inPopover = popover->geometry().center() - area.topLeft();
    EXPECT_NE(image.pixelColor(inPopover), QColor(0x9c, 0xc9, 0xf2));
    // A press on the canvas closes it.
    QTest::mouseClick(editor->contentViewController().canvasViewController()->canvasView(),
                      Qt::LeftButton, {}, QPoint(5, 5));
    settle();
    EXPECT_FALSE(popover->isShown());
}

} // namespace
} // namespace scrivlet
