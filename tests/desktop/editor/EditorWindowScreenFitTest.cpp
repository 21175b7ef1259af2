// SPDX-License-Identifier: GPL-3.0-or-later
// An editor window for a picture as big as the screen, on a real X server with a window manager
// that frames windows: the whole frame, title bar and close button included, stays on the screen
// (editor-window-screen-fit.png next to the test shows it).
#include "editor/canvas/CanvasViewController.h"
#include "editor/content/ContentViewController.h"
#include "editor/content/ScrollView.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>

namespace scrivlet {
namespace {

class EditorWindowScreenFit : public ::testing::Test {
    // First, so the settings go back after everything that could still write them: the window
    // counts its openings.
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey};

public:
    EditorWindowScreenFit() { Graphic::registerDefaults(UserDefaults::standard()); }
    ~EditorWindowScreenFit() override
    {
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    static std::string describe(const QRect& r)
    {
        return QStringLiteral("(%1, %2) %3x%4")
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toStdString();
    }

    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
};

TEST_F(EditorWindowScreenFit, APictureAsBigAsTheScreenGivesAWindowInsideTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QImage pixels(screen->size(), QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0x3c, 0x8d, 0xd8));
    document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels)));

    editor = std::make_unique<EditorDocumentWindow>(document);
    editor->bringToFront();
    EditorWindowWidget& window = *editor->widget();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The window manager has framed the window once Qt knows the frame's extents.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !window.windowHandle()->frameMargins().isNull(); }, 10000))
        << "the window manager gave the window no frame";

    const QRect available = screen->availableGeometry();
    // Placing the window takes a round trip to the window manager.
    const bool inside =
        QTest::qWaitFor([&] { return available.contains(window.frameGeometry()); }, 10000);

    const QPixmap shot = screen->grabWindow(0);
    const QString path = QStringLiteral(SCRIVLET_TEST_OUTPUT_DIR "/editor-window-screen-fit.png");
    EXPECT_TRUE(shot.save(path, "PNG")) << path.toStdString();
    std::cout << "Screenshot: " << path.toStdString() << std::endl;

    EXPECT_TRUE(inside) << "frame " << describe(window.frameGeometry()) << " on available area "
                        << describe(available);
    // The picture that no longer fits scrolls in both directions.
    ScrollView* scroll = editor->contentViewController().canvasViewController()->scrollView();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace scrivlet
