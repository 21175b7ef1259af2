// SPDX-License-Identifier: GPL-3.0-or-later
// Overlay messages and pro tips in a real editor window on a real X server, driven with xdotool
// as a user would: a click or a key dismisses a message, Alt alone does not, and the Help menu
// opens a pro tip that Escape closes.
#include "desktop/platform/DesktopTestSupport.h"
#include "editor/EditorConstants.h"
#include "editor/content/ContentView.h"
#include "editor/content/ContentViewController.h"
#include "editor/overlay/OverlayView.h"
#include "editor/overlay/OverlayViewController.h"
#include "editor/protips/ProTipController.h"
#include "editor/protips/ProTipView.h"
#include "editor/protips/ProTipWindow.h"
#include "editor/window/EditorDocumentWindow.h"
#include "editor/window/EditorWindowWidget.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "model/marks/Graphic.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using test::waitUntil;

QImage lightPicture()
{
    QImage pixels(640, 400, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0xf4, 0xf8, 0xfc));
    return pixels;
}

QStringList at(QPoint global)
{
    return {"mousemove", QString::number(global.x()), QString::number(global.y())};
}

void clickAt(QPoint global)
{
    test::xdotool(at(global) + QStringList{"click", "1"});
}

class OverlayDesktop : public ::testing::Test {
    // First, so the settings go back after everything that could still write them: the window
    // counts its openings.
    test::SettingsGuard m_storedSettings{RatingPrompt::screenshotCounterKey,
                                         RatingPrompt::alreadyAskedKey};

public:
    OverlayDesktop()
    {
        Graphic::registerDefaults(UserDefaults::standard());
        document.setImage(std::make_unique<Image>(Picture::fromPixels(lightPicture())));
        editor = std::make_unique<EditorDocumentWindow>(document);
        // The Help menu as the application's menu bar has it.
        menuBar = new QMenuBar;
        QMenu* help = menuBar->addMenu(QStringLiteral("Help"));
        help->setObjectName(QStringLiteral("helpMenu"));
        help->addAction(QStringLiteral("Send Feedback"));
        help->addAction(proTips::menuTitle);
        editor->widget()->setApplicationMenuBar(menuBar);
        ProTipController::sharedController().attachToMenuBar(menuBar);
        editor->bringToFront();
    }
    ~OverlayDesktop() override
    {
        if (ProTipWindow* tip = ProTipController::sharedController().window())
            tip->close();
        editor.reset();
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    OverlayViewController& overlay() const
    {
        return *editor->windowController().overlayViewController();
    }
    EditorWindowWidget& window() const { return *editor->widget(); }
    void showCopied() const
    {
        overlay().showOverlay(overlayMessages::copied, {}, {}, overlayIcon::done, &window(), 0,
                              true);
    }
    // A point of the content well away from the panel.
    QPoint contentCorner() const
    {
        QWidget* content = editor->contentViewController().view();
        return content->mapToGlobal(QPoint(20, 20));
    }

    Document document;
    std::unique_ptr<EditorDocumentWindow> editor;
    QMenuBar* menuBar = nullptr;
};

TEST_F(OverlayDesktop, AClickOrAKeyDismissesButAltAloneDoesNot)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));

    showCopied();
    OverlayView* panel = overlay().view();
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    ContentView* content = editor->contentViewController().view();
    EXPECT_EQ(panel->parentWidget(), content);
    EXPECT_EQ(panel->geometry(),
              ContentView::floatingPanelFrame(content->size(), panel->panelSize()));
    // The dark panel is on screen over the light picture.
    test::settle(100);
    const QPoint inside = panel->mapToGlobal(QPoint(6, panel->height() / 2));
    const QImage shot = window().screen()->grabWindow(0, inside.x(), inside.y(), 1, 1).toImage();
    EXPECT_LT(shot.pixelColor(0, 0).lightness(), 100);
    // Its message and icon are drawn in white on it (the panel fades through an effect, which
    // would hide children drawn through effects of their own).
    const QPoint corner = panel->mapToGlobal(QPoint(0, 0));
    const QImage whole =
        window()
            .screen()
            ->grabWindow(0, corner.x(), corner.y(), panel->width(), panel->height())
            .toImage();
    int white = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            white += whole.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    EXPECT_GT(white, 40) << "the text and the icon show";

    test::xdotool({"key", "alt"});
    test::xdotool({"key", "shift"});
    test::settle(300);
    EXPECT_TRUE(overlay().isShown());
    EXPECT_FALSE(overlay().isAnimating()) << "a modifier alone leaves the message up";

    test::xdotool({"key", "x"});
    EXPECT_TRUE(waitUntil([&] { return !overlay().isShown(); })) << "a key dismisses";

    showCopied();
    ASSERT_TRUE(overlay().isShown());
    clickAt(contentCorner());
    EXPECT_TRUE(waitUntil([&] { return !overlay().isShown(); })) << "a click dismisses";

    // Progress stays through both.
    overlay().showOverlay(overlayMessages::uploading, {}, {}, overlayIcon::spinner, &window(), 0,
                          false);
    clickAt(contentCorner());
    test::xdotool({"key", "x"});
    test::settle(300);
    EXPECT_TRUE(overlay().isShown());
    overlay().hideOverlay();
    EXPECT_TRUE(waitUntil([&] { return !overlay().isShown(); }));
}

TEST_F(OverlayDesktop, TheHelpMenuOpensAProTipThatEscapeCloses)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    ProTipController& tips = ProTipController::sharedController();

    QAction* helpTitle = menuBar->actions().first();
    clickAt(menuBar->mapToGlobal(menuBar->actionGeometry(helpTitle).center()));
    QMenu* help = helpTitle->menu();
    ASSERT_TRUE(waitUntil([&] { return help->isVisible(); }));
    QAction* proTipsItem = help->actions().last();
    ASSERT_NE(proTipsItem->menu(), nullptr);
    // Onto "Pro Tips": its submenu opens.
    test::xdotool(at(help->mapToGlobal(help->actionGeometry(proTipsItem).center())));
    QMenu* submenu = proTipsItem->menu();
    ASSERT_TRUE(waitUntil([&] { return submenu->isVisible(); }));
    QAction* copyItem = submenu->actions()[1];
    ASSERT_EQ(copyItem->text(), proTips::copyItem);
    const QPoint copyPoint = submenu->mapToGlobal(submenu->actionGeometry(copyItem).center());
    // Across to the submenu along its row, then a click.
    test::xdotool(at(QPoint(copyPoint.x(), submenu->mapToGlobal(QPoint(0, 0)).y() + 4)));
    clickAt(copyPoint);

    ASSERT_TRUE(waitUntil([&] { return tips.currentTip() != nullptr; }));
    ProTipView* tip = tips.currentTip();
    EXPECT_EQ(tip->label()->text(), proTips::copyFromMenu);
    ProTipWindow* shade = tips.window();
    ASSERT_TRUE(waitUntil([&] { return shade->isVisible(); }));
    EXPECT_EQ(shade->geometry(), QGuiApplication::primaryScreen()->geometry());
    ASSERT_TRUE(QTest::qWaitForWindowActive(shade));

    test::xdotool({"key", "Escape"});
    EXPECT_TRUE(waitUntil([&] { return tips.window() == nullptr; })) << "Escape closes the tip";
}

} // namespace
} // namespace scrivlet
