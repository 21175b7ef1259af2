// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/color/ColorBoxControl.h"
#include "editor/color/ColorPanel.h"
#include "editor/color/ColorPickerButton.h"
#include "editor/color/ColorViewController.h"
#include "editor/popover/Popover.h"
#include "editor/window/MarkValues.h"
#include "editor/window/RatingPrompt.h"
#include "editor/window/WindowController.h"
#include "model/ModelConstants.h"
#include "model/content/Image.h"
#include "model/document/Document.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/document/DocumentController.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/undo/UndoManager.h"
#include "support/ManualPool.h"
#include "support/MarkSamples.h"
#include "support/SettingsGuard.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// A document with an arrow, a pixelate mark and two texts (the second with an outline), a window
// controller for it and the popover's content as the toolbar's colour button would open it.
class ColorPopoverTest : public ::testing::Test {
public:
    // Each test starts from the registered defaults, with any stored colour or outline setting
    // removed so values written by an earlier test are not read back.
    ColorPopoverTest()
    {
        Graphic::registerDefaults(UserDefaults::standard());
        UserDefaults::standard().remove(keys::color);
        UserDefaults::standard().remove(keys::hasOutline);
        QImage pixels(200, 100, QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        // A 200 x 100 white picture gives the document an image, backed by the fixture's manual
        // pool.
        document.setImage(std::make_unique<Image>(Picture::fromPixels(pixels), &pool));
        // static_pointer_cast turns the shared pointer that create() returns into one for a Text,
        // so the outline can be set before the mark is inserted.
        auto text = [](bool outline) {
            auto t = std::static_pointer_cast<Text>(Text::descriptor().create({20, 20}));
            t->setHasOutline(outline);
            return t;
        };
        // The tests refer to marks by these indices: 0 arrow, 1 pixelate, 2 text without outline,
        // 3 text with outline.
        const GraphicList marks{ArrowNormal::descriptor().create({5, 5}),
                                Pixelate::descriptor().create({50, 50}), text(false), text(true)};
        document.insertGraphics(marks, {0, 1, 2, 3});
        // Closing the insertion's undo group before clearing the history leaves it empty, so
        // canUndo() in a test reflects only that test's own changes.
        endEvent();
        undo().removeAllActions();
        // The controller needs its document before the ColorViewController is built from it; the
        // button is the one whose shown colour the tests check.
        controller.setDocument(&document);
        colours = std::make_unique<ColorViewController>(controller, &button);
    }
    ~ColorPopoverTest() override
    {
        // The view controller is released before the controller drops its document, since it was
        // built from that controller.
        colours.reset();
        controller.setDocument(nullptr);
        // Removes the drafts folder, when DocumentController reports one, together with its
        // contents.
        if (const auto folder = DocumentController::draftsFolder())
            QDir(*folder).removeRecursively();
    }

protected:
    UndoManager& undo() { return document.undoManager(); }
    Graphic& mark(size_t i) { return *document.graphics()[i]; }
    // Normalised, so it compares equal to `blue`, which is normalised the same way.
    Color colourOf(size_t i) { return MarkValues::normalizedColor(mark(i).color()); }
    // The event loop comes round once: the undo group of the event closes.
    void endEvent() { QCoreApplication::processEvents(); }

    // First, so the settings go back after everything that could still write them.
    test::SettingsGuard settings{keys::color, keys::hasOutline, RatingPrompt::screenshotCounterKey,
                                 RatingPrompt::alreadyAskedKey};
    // Members are destroyed in reverse order, so the document, whose image was given this pool,
    // goes before the pool.
    test::ManualPool pool;
    Document document;
    WindowController controller;
    ColorPickerButton button;
    std::unique_ptr<ColorViewController> colours;
    const Color blue = MarkValues::normalizedColor(Color::rgb(0, 0.4, 1));
};

TEST_F(ColorPopoverTest, WithNothingSelectedAColourOnlyBecomesTheDefault)
{
    const Color before = colourOf(0);
    // The spy must exist before changeColor, so it sees the single closeRequested signal.
    QSignalSpy closing(colours.get(), &ColorViewController::closeRequested);
    colours->changeColor(blue);
    EXPECT_EQ(colourOf(0), before);
    // With nothing selected the colour lands in three places: the stored default (encoded with
    // LegacyColorCodec), the button and the close request, but not in any mark.
    EXPECT_EQ(LegacyColorCodec::decode(*UserDefaults::standard().dataValue(keys::color)), blue);
    EXPECT_EQ(button.color(), blue);
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(ColorPopoverTest, AChosenColourGoesToEverySelectedMarkThatTakesOne)
{
    controller.setSelectionIndexes({0, 1, 2});
    // Read raw rather than normalised, so any change to the pixelate mark's colour would show.
    const Color pixelateBefore = mark(1).color();
    colours->changeColor(blue);
    EXPECT_EQ(colourOf(0), blue);
    EXPECT_EQ(colourOf(2), blue);
    EXPECT_EQ(mark(1).color(), pixelateBefore) << "a pixelate mark takes no colour";
    EXPECT_NE(colourOf(3), blue) << "not selected";
}

TEST_F(ColorPopoverTest, TheOutlineBoxShowsMixedAndAClickTurnsBothOn)
{
    // The box follows the selection only while shown, so show() comes before the selection is set.
    colours->show();
    controller.setSelectionIndexes({2, 3});
    // Text 2 has no outline and text 3 has one, so the box is mixed.
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::PartiallyChecked);

    colours->outlineButton()->click();
    EXPECT_TRUE(static_cast<Text&>(mark(2)).hasOutline());
    EXPECT_TRUE(static_cast<Text&>(mark(3)).hasOutline());
    // The click also stores the default as 1.
    EXPECT_EQ(UserDefaults::standard().integerValue(keys::hasOutline), 1);
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Checked);
    // Out of the mixed state for good: the next click goes to off, not to mixed.
    colours->outlineButton()->click();
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Unchecked);
    EXPECT_FALSE(static_cast<Text&>(mark(3)).hasOutline());
}

TEST_F(ColorPopoverTest, WithoutTextsTheBoxShowsAndChangesOnlyTheDefault)
{
    // The stored default is set to 0 first, so the box's state can only come from it; the
    // selection holds no text.
    UserDefaults::standard().setValue(keys::hasOutline, 0);
    colours->show();
    controller.setSelectionIndexes({0});
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Unchecked);
    colours->outlineButton()->click();
    EXPECT_EQ(UserDefaults::standard().integerValue(keys::hasOutline), 1);
    // Text 2 is not selected and keeps no outline.
    EXPECT_FALSE(static_cast<Text&>(mark(2)).hasOutline());
}

TEST_F(ColorPopoverTest, UndoingAnOutlineChangeUpdatesTheShownBox)
{
    colours->show();
    controller.setSelectionIndexes({2});
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Unchecked);
    colours->outlineButton()->click();
    // Closing the event's undo group makes the click a single undoable step.
    endEvent();
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Checked);
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Unchecked);
    // Hidden, it no longer follows.
    colours->hide();
    ASSERT_TRUE(undo().redo());
    // After hide(), the redo turns the outline back on, but the box stays unchecked.
    EXPECT_EQ(colours->outlineButton()->checkState(), Qt::Unchecked);
}

TEST_F(ColorPopoverTest, APanelSessionIsAppliedLiveAndUndoneInOneStep)
{
    controller.setSelectionIndexes({0, 2});
    const Color before = colourOf(0);
    // The last box is the one that opens the shared colour panel.
    ColorBoxControl* panelBox = colours->boxes().back();
    ASSERT_TRUE(panelBox->opensColorPanel());
    QTest::mouseClick(panelBox, Qt::LeftButton);
    ASSERT_TRUE(ColorPanel::shared().isOpen());

    // Each move of the panel is followed by a pass of the event loop, as separate user changes
    // would be.
    for (double g : {0.1, 0.2, 0.3}) {
        ColorPanel::shared().dialog()->setCurrentColor(QColor::fromRgbF(1, float(g), 0));
        endEvent();
    }
    const Color last = MarkValues::normalizedColor(Color::rgb(1, 0.3, 0));
    // The tolerance allows for the conversion through normalisation.
    EXPECT_NEAR(colourOf(0).green, 0.3, 0.005) << "applied while the panel moves";
    EXPECT_FALSE(undo().canUndo()) << "nothing recorded yet";

    // Closing the panel ends the session; only then is one undo step recorded for all three moves
    // and both selected marks.
    ColorPanel::shared().close();
    endEvent();
    EXPECT_NEAR(colourOf(2).green, last.green, 0.005);
    ASSERT_TRUE(undo().canUndo());
    ASSERT_TRUE(undo().undo());
    EXPECT_EQ(colourOf(0), before);
    EXPECT_EQ(colourOf(2), before);
    EXPECT_FALSE(undo().canUndo()) << "the whole session was one step";
}

TEST_F(ColorPopoverTest, AColourFromThePanelClosesThePopoverAndThePanelStaysForMore)
{
    controller.setSelectionIndexes({0});
    button.show();
    // The button is shown first because the popover is opened from it.
    controller.showColorPopover(&button);
    Popover* popover = controller.colorPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isShown());
    ColorBoxControl* panelBox = controller.colorViewController()->boxes().back();
    ASSERT_TRUE(panelBox->opensColorPanel());
    QTest::mouseClick(panelBox, Qt::LeftButton);
    ASSERT_TRUE(ColorPanel::shared().isOpen());
    EXPECT_TRUE(popover->isShown()) << "opening the panel chooses nothing yet";
    // Waiting until the panel is the active window lets the later activeWindow check tell whether
    // choosing a colour takes focus away.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ColorPanel::shared().dialog()));

    ColorPanel::shared().dialog()->setCurrentColor(QColor::fromRgbF(1, 0.3f, 0));
    endEvent();
    // A colour from the panel closes the popover, while the panel stays open for more.
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(QApplication::activeWindow(), ColorPanel::shared().dialog())
        << "the panel keeps the keyboard and stays in front of the editor window";
    EXPECT_NEAR(colourOf(0).green, 0.3, 0.005);
    ASSERT_TRUE(ColorPanel::shared().isOpen());
    ColorPanel::shared().dialog()->setCurrentColor(QColor::fromRgbF(1, 0.6f, 0));
    endEvent();
    EXPECT_NEAR(colourOf(0).green, 0.6, 0.005) << "the panel still colours the selection";

    ColorPanel::shared().close();
    endEvent();
    EXPECT_NEAR(colourOf(0).green, 0.6, 0.005);
    EXPECT_TRUE(undo().canUndo());
}

TEST(ColorPickerButton, ADisabledButtonDrawsItsColourAt70Percent)
{
    ColorPickerButton button;
    button.setColor(Color::rgb(1, 0, 0));
    button.setEnabled(false);
    // Format_ARGB32 is not premultiplied, so the centre's red stays 255 while its alpha is about
    // 0.7 × 255 ≈ 179.
    QImage image(button.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    button.render(&image, {}, {}, QWidget::DrawChildren);
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_NEAR(centre.alphaF(), 0.7, 0.02);
    EXPECT_EQ(centre.red(), 255);
}

} // namespace
} // namespace scrivlet
