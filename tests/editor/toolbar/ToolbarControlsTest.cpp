// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/toolbar/ResizeToolbarControl.h"
#include "editor/toolbar/ToolSizeSlider.h"
#include "editor/toolbar/ToolbarButton.h"
#include "editor/toolbar/ToolbarImages.h"
#include "editor/toolbar/ToolbarPopUpButton.h"
#include "model/content/Image.h"
#include "platform/base/core/NotificationCenter.h"
#include "platform/framework/settings/UserDefaults.h"
#include "support/ManualPool.h"
#include "support/SettingsGuard.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace scrivlet {
namespace {

// The same key names the stored variant choice in UserDefaults and is the key the settings guard
// is built over.
const QString shapeKey = QStringLiteral("shapeTool");

// The shape button as the toolbar makes it, in a window of its own, with its sends counted and
// the window controller's answer (switch the sender on) played by the test.
struct PopUpFixture : ::testing::Test {
    PopUpFixture()
    {
        // Removing the stored choice makes each test start on the first variant, the Rectangle
        // with tag 4. The guard member is constructed before this constructor body runs.
        UserDefaults::standard().remove(shapeKey);
        button = std::make_unique<ToolbarPopUpButton>();
        button->setKeyEquivalent(QStringLiteral("s"));
        // Each variant holds a title, the tag that is sent, and an image name.
        button->setVariants({{QStringLiteral("Rectangle"), 4, QStringLiteral("Toolbar Rectangle")},
                             {QStringLiteral("Oval"), 5, QStringLiteral("Toolbar Oval")}},
                            shapeKey);
        // Each send records the sender's tag. When answersWithOn is set, it also switches the
        // sender on, as the window controller's answer would.
        QObject::connect(button.get(), &ToolbarPopUpButton::actionSent, [this](auto* sender) {
            sentTags.push_back(sender->tag());
            if (answersWithOn)
                sender->setState(true);
        });
        // The button is shown so that mouse events reach it and its menu can open.
        button->show();
    }
    // Press and release are separate so a test can choose the time between them, which decides
    // whether the press counts as a click or a hold.
    void press() { QTest::mousePress(button.get(), Qt::LeftButton, {}, QPoint(10, 10)); }
    void release() { QTest::mouseRelease(button.get(), Qt::LeftButton, {}, QPoint(10, 10)); }

    test::SettingsGuard settings{shapeKey};
    std::unique_ptr<ToolbarPopUpButton> button;
    std::vector<int> sentTags;
    bool answersWithOn = true;
};

TEST_F(PopUpFixture, AShortPressSelectsTheRememberedVariant)
{
    press();
    // The 50 ms between press and release is meant to stay below holdDelayMs, so the release
    // counts as a click and sends the remembered variant.
    QTest::qWait(50);
    release();
    EXPECT_EQ(sentTags, std::vector<int>{4});
    EXPECT_TRUE(button->state());
    // The hold timer of that press fires later and finds the press over.
    QTest::qWait(ToolbarPopUpButton::holdDelayMs + 50);
    EXPECT_FALSE(button->menu()->isVisible());

    // A click on the active tool leaves it on: the state flips off, the answer turns it on.
    press();
    release();
    // The second click sends again, giving two tags in all. The answer turns the button back on
    // after the click turned it off.
    EXPECT_EQ(sentTags.size(), 2u);
    EXPECT_TRUE(button->state());
}

TEST_F(PopUpFixture, HoldingOpensTheVariantsAndAChoiceIsRememberedWithTheTitleCounted)
{
    press();
    // QTRY polls the condition, up to 2 s, until the hold delay has opened the menu.
    QTRY_VERIFY_WITH_TIMEOUT(button->menu()->isVisible(), 2000);
    EXPECT_TRUE(button->menuWasShownForLastMouseDown());
    ASSERT_EQ(button->menu()->actions().size(), 2);
    EXPECT_EQ(button->menu()->actions()[0]->text(), QStringLiteral("Rectangle"));
    EXPECT_EQ(button->menu()->actions()[1]->text(), QStringLiteral("Oval"));
    // The release after the menu opened sends nothing.
    release();
    EXPECT_TRUE(sentTags.empty());

    button->menu()->actions()[1]->trigger();
    EXPECT_EQ(sentTags, std::vector<int>{5});
    EXPECT_EQ(button->tag(), 5);
    // The stored choice is 1-based, so the second variant, Oval, is saved as 2. The case table
    // below reads 1 and 2 the same way.
    EXPECT_EQ(UserDefaults::standard().integerValue(shapeKey), 2);
    button->menu()->close();

    // A new button reads the choice back.
    ToolbarPopUpButton again;
    again.setVariants(button->variants(), shapeKey);
    EXPECT_EQ(again.selectedIndex(), 2);
    EXPECT_EQ(again.tag(), 5);
}

TEST_F(PopUpFixture, AChoiceNobodyAnswersIsSentAgainSoTheButtonEndsOn)
{
    answersWithOn = false;
    button->menu()->actions()[0]->trigger();
    // Off → on by the first send would leave it on; it started off, so one send suffices.
    EXPECT_EQ(sentTags.size(), 1u);
    // After the menu choice, the button ends on even though nobody answered the send.
    EXPECT_TRUE(button->state());
    // From on, the first send turns it off and the second on again.
    button->menu()->actions()[1]->trigger();
    EXPECT_EQ(sentTags.size(), 3u);
    EXPECT_TRUE(button->state());
}

TEST_F(PopUpFixture, OnlyTheLatestPressStillDownOpensTheMenu)
{
    press();
    // The release comes 120 ms after the first press, and the second press follows at once. After
    // the 110 ms wait, the first press is 230 ms old and the second only about 110 ms.
    QTest::qWait(120);
    release();
    press();
    // The first press's timer fires now; the second press is not yet 200 ms old.
    QTest::qWait(110);
    EXPECT_FALSE(button->menu()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(button->menu()->isVisible(), 2000);
    release();
    button->menu()->close();
    // Only the first press was a click and sent a tag. The second opened the menu, and its release
    // sent nothing.
    EXPECT_EQ(sentTags.size(), 1u) << "the first press was a click";
}

TEST(ToolbarPopUpButton, StoredIndexesOutsideTheVariantsReadAsTheFirst)
{
    const QString key = QStringLiteral("overlayTool");
    const test::SettingsGuard settings{key};
    const struct {
        Value stored;
        int index = 0;
    } cases[] = {{Value(), 1},  {Value(0), 1},  {Value(1), 1},   {Value(2), 2},
                 {Value(3), 1}, {Value(-1), 1}, {Value("2"), 2}, {Value("junk"), 1}};
    for (const auto& c : cases) {
        UserDefaults::standard().setValue(key, c.stored);
        ToolbarPopUpButton button;
        button.setVariants({{"Rectangle Overlay", 2, "Toolbar Rectangle Overlay"},
                            {"Oval Overlay", 3, "Toolbar Oval Overlay"}},
                           key);
        EXPECT_EQ(button.selectedIndex(), c.index) << c.stored.debugString().toStdString();
    }
}

TEST_F(PopUpFixture, TheKeyWorksOnlyWithoutModifiers)
{
    const struct {
        QString text;
        Qt::KeyboardModifiers modifiers;
        bool sends;
    } cases[] = {{"s", Qt::NoModifier, true},       {"S", Qt::NoModifier, true},
                 {"s", Qt::KeypadModifier, true},   {"S", Qt::ShiftModifier, false},
                 {"s", Qt::ControlModifier, false}, {"s", Qt::AltModifier, false},
                 {"a", Qt::NoModifier, false}};
    for (const auto& c : cases) {
        sentTags.clear();
        EXPECT_EQ(button->performKeyEquivalent(c.text, c.modifiers), c.sends)
            << c.text.toStdString();
        EXPECT_EQ(sentTags.size(), c.sends ? 1u : 0u);
    }
}

TEST(ResizeToolbarControl, FormatsTheScaleAsCDoes)
{
    const struct {
        double percent;
        const char* text;
    } cases[] = {{100, "100%"}, {37.6, "38%"}, {36.5, "36%"}, {37.5, "38%"}, {25, "25%"}};
    for (const auto& c : cases)
        EXPECT_EQ(ResizeToolbarControl::formatScale(c.percent), QString::fromLatin1(c.text));
}

TEST(ResizeToolbarControl, FollowsOnlyItsOwnWindowsPicture)
{
    test::ManualPool pool;
    QImage pixels(4, 4, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    Image own(Picture::fromPixels(pixels), &pool);
    Image other(Picture::fromPixels(pixels), &pool);
    ResizeToolbarControl control;
    EXPECT_EQ(control.text(), QStringLiteral("100%"));
    // The provider fixes which image the control follows. A scale notification posted for any
    // other image leaves the text as it was.
    control.setImageProvider([&] { return &own; });

    NotificationCenter::defaultCenter().post(Image::scaleChangedNotification, &other);
    EXPECT_EQ(control.text(), QStringLiteral("100%"));
    own.setScale(50);
    // setScale on the followed image updates the text to "50%" straight away.
    EXPECT_EQ(control.text(), QStringLiteral("50%"));
}

TEST(ToolbarControls, DisabledControlsAreDimmedAndTheSliderShowsMixedAsNoKnob)
{
    ResizeToolbarControl resize;
    ToolSizeSlider slider;
    resize.setEnabled(false);
    slider.setEnabled(false);
    // The two kinds of control dim by different amounts when disabled: 0.4 for the resize control
    // and 0.3 for the slider.
    EXPECT_DOUBLE_EQ(resize.alpha(), 0.4);
    EXPECT_DOUBLE_EQ(slider.alpha(), 0.3);

    // The slider has three steps, 0 to 2, and starts in the middle.
    EXPECT_EQ(slider.value(), 1);
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 2);
    // A null value stands for mixed sizes, which the slider shows as no knob. A real value clears
    // the mixed state.
    slider.setObjectValue(Value());
    EXPECT_TRUE(slider.isMixed());
    slider.setObjectValue(Value(2.0));
    EXPECT_FALSE(slider.isMixed());
    EXPECT_EQ(slider.value(), 2);
    // The knob moves over the whole width, from edge to edge.
    EXPECT_EQ(slider.knobRect(0).left(), 0);
    EXPECT_EQ(slider.knobRect(2).right(), slider.width());
}

TEST(ToolbarControls, TheSliderSendsOnlyRealChoices)
{
    ToolSizeSlider slider;
    slider.show();
    QSignalSpy sent(&slider, &ToolSizeSlider::actionSent);
    // The press, 2 points from the right edge, picks the last step, 2.
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.width() - 2, 9));
    EXPECT_EQ(slider.value(), 2);
    QTest::mouseMove(&slider, QPoint(slider.width() - 1, 9));
    EXPECT_EQ(sent.count(), 1);
    // The release is over the left end, yet it adds no send, and the move before it added none
    // beyond the one counted.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(2, 9));
    EXPECT_EQ(sent.count(), 1);
}

TEST(ToolbarButton, FullColourOnlyWhenOffEnabledAndInTheMainWindow)
{
    ToolbarButton button(ToolbarButton::Kind::Toggle);
    button.setImageName(QStringLiteral("Toolbar Text"));
    button.show();
    // The button is made the active window so the first check covers the off, enabled case in the
    // main window.
    QApplication::setActiveWindow(&button);
    QTRY_VERIFY(button.isActiveWindow());
    EXPECT_TRUE(button.showsFullColour());
    button.setState(true);
    EXPECT_FALSE(button.showsFullColour());
    button.setState(false);
    button.setEnabled(false);
    EXPECT_FALSE(button.showsFullColour());
    button.setEnabled(true);

    ToolbarButton elsewhere(ToolbarButton::Kind::Toggle);
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QTRY_VERIFY(elsewhere.isActiveWindow());
    // Once another window is active, the first button loses full colour even though it is off and
    // enabled.
    EXPECT_FALSE(button.showsFullColour());
}

TEST(ToolbarImages, EveryNamedPictureHasAShapeAndTemplatesKeepIt)
{
    for (const char* name : {"Toolbar Arrow", "Toolbar Line", "Toolbar Rectangle", "Toolbar Oval",
                             "Toolbar Rectangle Overlay", "Toolbar Oval Overlay", "Toolbar Text",
                             "Toolbar Pixelate", "Toolbar Pen", "Toolbar Crop", "Toolbar Emoji",
                             "Toolbar Export", "DownArrowBlack", "ToolSizeSliderBackground",
                             "ToolSizeSliderKnob", "Toolbar Separator", "Toolbar Button Arrow"}) {
        // Each picture is asked for at scale 2, so its device-independent size must equal the
        // point size listed for its name.
        const QImage image = ToolbarImages::image(QString::fromLatin1(name), 2);
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_EQ(image.deviceIndependentSize().toSize(), ToolbarImages::pointSize(name));
        const QImage tinted = ToolbarImages::templateImage(image, Qt::red);
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // A template tint may change the colour but must keep each pixel's alpha, so the
                // picture's shape survives.
                EXPECT_EQ(qAlpha(tinted.pixel(x, y)), qAlpha(image.pixel(x, y)));
                painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        // Each picture must have at least one pixel that is not fully transparent.
        EXPECT_GT(painted, 0) << name;
    }
    EXPECT_TRUE(ToolbarImages::image(QStringLiteral("No Such Picture")).isNull());
}

} // namespace
} // namespace scrivlet
