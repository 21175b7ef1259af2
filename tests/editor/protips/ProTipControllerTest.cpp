// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/protips/ProTipController.h"
#include "editor/EditorConstants.h"
#include "editor/protips/ProTipImages.h"
#include "editor/protips/ProTipView.h"
#include "editor/protips/ProTipWindow.h"
#include "platform/base/concurrency/ManualClock.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

using std::chrono::milliseconds;

class ProTipTest : public ::testing::Test {
public:
    // The controller is one shared instance, so each test points it at its own UserDefaults file
    // in a fresh temporary folder; every tip starts unseen and tips start switched on.
    ProTipTest() { tips.setDefaults(&defaults); }
    // Any window still open is closed and due clock callbacks are run before the defaults are
    // detached. This keeps a tip or a pending completion from one test from running in the next,
    // or writing to a file whose folder is about to be removed.
    ~ProTipTest() override
    {
        if (tips.window())
            tips.window()->close();
        clock.runDue();
        tips.setDefaults(nullptr);
    }

protected:
    ProTipView* tip() const { return tips.currentTip(); }
    void closeTip() { tips.window()->close(); }

    QTemporaryDir dir;
    // Declared after dir because members are built in declaration order, and this path needs the
    // temporary folder to exist.
    UserDefaults defaults{dir.filePath("defaults.plist")};
    // The tests below advance this clock by hand to drive the share tip's picture swaps and its
    // deferred completion.
    ManualClock clock;
    ProTipController& tips = ProTipController::sharedController();
};

// One row per tip shown through the overload with no argument: the show method, the expected tip
// identifier, the defaults key that marks it seen, and the expected label text.
struct AutomaticCase {
    const char* name;
    void (ProTipController::*show)();
    QString identifier;
    QString key;
    QString text;
};

class AutomaticTips : public ProTipTest, public ::testing::WithParamInterface<AutomaticCase> {};

// On the first call the tip shows, its key is set to true at once, its suppress checkbox is
// visible, and the shade window covers the primary screen. Closing clears window() right away, and
// a second call shows nothing.
TEST_P(AutomaticTips, ShowOnceWithTheirTextAndCheckBox)
{
    const AutomaticCase& c = GetParam();
    (tips.*c.show)();
    ASSERT_NE(tip(), nullptr);
    EXPECT_TRUE(defaults.boolValue(c.key)) << "stored when shown";
    EXPECT_EQ(tip()->identifier(), c.identifier);
    EXPECT_EQ(tip()->label()->text(), c.text);
    EXPECT_FALSE(tip()->suppressCheckbox()->isHidden());
    EXPECT_TRUE(tips.window()->isVisible());
    EXPECT_EQ(tips.window()->geometry(), QGuiApplication::primaryScreen()->geometry());
    closeTip();
    EXPECT_EQ(tips.window(), nullptr);

    (tips.*c.show)();
    EXPECT_EQ(tip(), nullptr) << "once only";
}

// With suppress set, nothing shows and the tip's key stays false, so the tip still shows once
// after tips are switched back on.
TEST_P(AutomaticTips, NeverShowWhileTipsAreOff)
{
    const AutomaticCase& c = GetParam();
    defaults.setValue(proTipKeys::suppress, true);
    (tips.*c.show)();
    EXPECT_EQ(tip(), nullptr);
    EXPECT_FALSE(defaults.boolValue(c.key)) << "a tip not shown is not marked seen";
}

// The name lambda turns each row's name into the test's suffix, for example
// AutomaticTips.NeverShowWhileTipsAreOff/Drag.
INSTANTIATE_TEST_SUITE_P(
    Tips, AutomaticTips,
    ::testing::Values(AutomaticCase{"Drag", &ProTipController::showDragProTip, proTips::dragTip,
                                    proTipKeys::drag, proTips::dragAutomatic},
                      AutomaticCase{"Copy", &ProTipController::showCopyProTip, proTips::copyTip,
                                    proTipKeys::copy, proTips::copyAutomatic},
                      AutomaticCase{"Upload", &ProTipController::showUploadProTip,
                                    proTips::uploadTip, proTipKeys::upload,
                                    proTips::uploadAutomatic}),
    [](const auto& info) { return std::string(info.param.name); });

// One row per tip shown through the overload that takes a QObject*, here always called with
// nullptr; Share is tested only this way.
struct MenuCase {
    const char* name;
    void (ProTipController::*show)(QObject*);
    QString identifier;
    QString text;
};

class MenuTips : public ProTipTest, public ::testing::WithParamInterface<MenuCase> {};

// Suppress and every seen key are set first, yet the tip shows on both passes, so this path
// ignores both settings.
TEST_P(MenuTips, AlwaysShowShorterWithoutCheckBoxOrButton)
{
    const MenuCase& c = GetParam();
    defaults.setValue(proTipKeys::suppress, true);
    for (const QString& key :
         {proTipKeys::drag, proTipKeys::copy, proTipKeys::upload, proTipKeys::share})
        defaults.setValue(key, true);
    for (int time = 0; time < 2; ++time) {
        (tips.*c.show)(nullptr);
        ASSERT_NE(tip(), nullptr);
        EXPECT_EQ(tip()->identifier(), c.identifier);
        EXPECT_EQ(tip()->label()->text(), c.text);
        EXPECT_TRUE(tip()->suppressCheckbox()->isHidden());
        // Expected height is 295 pixels, 35 less than 330, because the hidden checkbox takes no
        // room.
        EXPECT_EQ(tip()->height(), 330 - 35);
        // The button is made invisible with an opacity effect of 0.0 rather than hidden, so it
        // keeps its place in the layout.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(tip()->button()->graphicsEffect());
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->opacity(), 0.0) << "transparent";
        EXPECT_FALSE(tip()->button()->isHidden()) << "but in place";
        // Centred in the shade.
        const QRect shade = tips.window()->rect();
        // Centred with integer division; for example, a 1920-wide shade and a 500-wide tip give x
        // = 710.
        EXPECT_EQ(tip()->x(), (shade.width() - tip()->width()) / 2);
        EXPECT_EQ(tip()->y(), (shade.height() - tip()->height()) / 2);
        closeTip();
    }
}

INSTANTIATE_TEST_SUITE_P(Tips, MenuTips,
                         ::testing::Values(MenuCase{"Drag", &ProTipController::showDragProTip,
                                                    proTips::dragTip, proTips::dragFromMenu},
                                           MenuCase{"Copy", &ProTipController::showCopyProTip,
                                                    proTips::copyTip, proTips::copyFromMenu},
                                           MenuCase{"Upload", &ProTipController::showUploadProTip,
                                                    proTips::uploadTip, proTips::uploadFromMenu},
                                           MenuCase{"Share", &ProTipController::showShareProTip,
                                                    proTips::shareTip, proTips::share}),
                         [](const auto& info) { return std::string(info.param.name); });

// The completion waits for the tip to close and then runs on the clock's next turn, never inside
// close(); once the tip has been seen, it runs synchronously and no tip appears.
TEST_F(ProTipTest, TheShareMenuOpensAfterTheTipIsDismissedThenAtOnce)
{
    int opened = 0;
    tips.showShareProTipWithCompletion([&] { ++opened; });
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(opened, 0);
    // Five seconds pass without the completion firing, so it waits on the close and not on a
    // timeout.
    clock.advance(milliseconds(5000));
    EXPECT_EQ(opened, 0) << "not while the tip is up";
    closeTip();
    EXPECT_EQ(opened, 0) << "on the next turn, not inside the close";
    clock.runDue();
    EXPECT_EQ(opened, 1);
    clock.advance(milliseconds(100));
    EXPECT_EQ(opened, 1) << "once";

    tips.showShareProTipWithCompletion([&] { ++opened; });
    EXPECT_EQ(opened, 2) << "the tip was seen: the menu opens at once, synchronously";
    EXPECT_EQ(tip(), nullptr);
}

// Timeline: at 1300 ms a 100 ms fade starts. At 1400 ms the picture is the link image. At 2700 ms,
// after the next 1300 ms swap, it is back to the first image.
TEST_F(ProTipTest, TheShareTipSwapsItsPictureEvery1300Milliseconds)
{
    tips.showShareProTipWithCompletion([] {});
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(tip()->imageName(), proTips::shareImage);
    clock.advance(milliseconds(1299));
    EXPECT_FALSE(tip()->isSwappingImage());
    clock.advance(milliseconds(1));
    EXPECT_TRUE(tip()->isSwappingImage()) << "fading in";
    clock.advance(milliseconds(99));
    EXPECT_EQ(tip()->imageName(), proTips::shareImage);
    clock.advance(milliseconds(1));
    EXPECT_FALSE(tip()->isSwappingImage());
    EXPECT_EQ(tip()->imageName(), proTips::shareLinkImage);
    clock.advance(milliseconds(1300));
    EXPECT_EQ(tip()->imageName(), proTips::shareImage);
    closeTip();
    // Advancing well past a swap after the close means no timer tick reaches the closed tip.
    clock.advance(milliseconds(5000)); // the timer stopped with the tip
}

// A second tip gets a new window. The old window is only hidden at first and is destroyed once
// deferred deletes are processed, which the QPointer shows by turning null.
TEST_F(ProTipTest, ShowingATipClosesTheVisibleOneFirst)
{
    tips.showCopyProTip(nullptr);
    QPointer<ProTipWindow> first = tips.window();
    tips.showDragProTip(nullptr);
    EXPECT_NE(tips.window(), first.data());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(tip()->identifier(), proTips::dragTip);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the closed window is released";
}

TEST_F(ProTipTest, EscapeAndTheButtonCloseTheTip)
{
    tips.showUploadProTip();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tips.window(), &escape);
    EXPECT_EQ(tips.window(), nullptr);

    // The automatic upload tip is now marked seen, so the nullptr overload is used to bring a tip
    // up again.
    tips.showUploadProTip(nullptr);
    QTest::mouseClick(tip()->button(), Qt::LeftButton);
    EXPECT_EQ(tips.window(), nullptr);
}

// The checkbox writes suppress as soon as it is clicked, with no wait for the close; the next
// automatic tip then shows nothing.
TEST_F(ProTipTest, TheCheckBoxTurnsAutomaticTipsOffAtOnce)
{
    tips.showDragProTip();
    tip()->suppressCheckbox()->click();
    EXPECT_TRUE(defaults.boolValue(proTipKeys::suppress));
    closeTip();
    tips.showCopyProTip();
    EXPECT_EQ(tip(), nullptr);
}

// attachToMenuBar finds the "Pro Tips" item in the "Help" menu and gives it a four-entry submenu
// in this order. A second call keeps the same submenu, and entry 1 shows the copy tip's menu text.
TEST_F(ProTipTest, TheHelpMenuGetsItsProTipsSubmenu)
{
    QMenuBar bar;
    auto* help = bar.addMenu("Help");
    help->addAction("Send Feedback");
    QAction* item = help->addAction("Pro Tips");
    tips.attachToMenuBar(&bar);
    ASSERT_NE(item->menu(), nullptr);
    QStringList titles;
    for (QAction* action : item->menu()->actions())
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"Drag Image", "Copy Image", "Upload Image", "Share Link"}));
    QMenu* submenu = item->menu();
    tips.attachToMenuBar(&bar);
    EXPECT_EQ(item->menu(), submenu) << "attached once";

    submenu->actions()[1]->trigger();
    ASSERT_NE(tip(), nullptr);
    EXPECT_EQ(tip()->label()->text(), proTips::copyFromMenu);
}

// A "Pro Tips" item outside Help gets no submenu, and a Help menu without the item gets no new
// action; a null menu bar is also passed and must simply return.
TEST_F(ProTipTest, AMenuBarWithoutTheHelpItemIsLeftAlone)
{
    QMenuBar noHelp;
    QAction* file = noHelp.addMenu("File")->addAction("Pro Tips");
    tips.attachToMenuBar(&noHelp);
    EXPECT_EQ(file->menu(), nullptr);

    QMenuBar noItem;
    QMenu* help = noItem.addMenu("Help");
    tips.attachToMenuBar(&noItem);
    EXPECT_TRUE(help->actions().isEmpty());
    tips.attachToMenuBar(nullptr);
}

// Every named picture is drawn at the shared size, the two share pictures differ so the swap can
// be seen, and an unknown name gives a null pixmap.
TEST(ProTipImagesTest, EveryPictureIsDrawn)
{
    for (const QString& name : {ProTipImages::drag, ProTipImages::copy, ProTipImages::upload,
                                proTips::shareImage, proTips::shareLinkImage}) {
        const QPixmap picture = ProTipImages::image(name);
        EXPECT_EQ(picture.size(), ProTipImages::size()) << name.toStdString();
    }
    EXPECT_NE(ProTipImages::image(proTips::shareImage).toImage(),
              ProTipImages::image(proTips::shareLinkImage).toImage());
    EXPECT_TRUE(ProTipImages::image("Nothing").isNull());
}

} // namespace
} // namespace scrivlet
