// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/emoji/EmojiPicker.h"
#include "editor/EditorConstants.h"
#include "editor/emoji/EmojiCatalog.h"
#include "editor/popover/Popover.h"
#include "editor/toolbar/EmojiButton.h"
#include "platform/base/core/NotificationCenter.h"

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace scrivlet {
namespace {

// Lines in emoji-test.txt form: code points, status, and after "#" the emoji, its version and its
// name. The list mixes fully-qualified lines with an unqualified one, a toned one, a malformed
// one, one without a version, and a Component group.
const char* const sampleList = R"(# emoji-test.txt
# group: Smileys & Emotion

# subgroup: face-smiling
1F600                                                  ; fully-qualified     # 😀 E1.0 grinning face
263A FE0F                                              ; fully-qualified     # ☺️ E0.6 smiling face
263A                                                   ; unqualified         # ☺ E0.6 smiling face

# group: People & Body
1F44B                                                  ; fully-qualified     # 👋 E0.6 waving hand
1F44B 1F3FD                                            ; fully-qualified     # 👋🏽 E1.0 waving hand: medium skin tone
1F468 200D 1F469 200D 1F467                            ; fully-qualified     # 👨‍👩‍👧 E2.0 family: man, woman, girl
ZZZZ                                                   ; fully-qualified     # ? E1.0 broken line
1F44C                                                  ; fully-qualified     # 👌 no version here

# group: Component
1F3FB                                                  ; component           # 🏻 E1.0 light skin tone
1F9B0                                                  ; fully-qualified     # 🦰 E11.0 red hair
)";

TEST(EmojiCatalog, KeepsFullyQualifiedEmojiWithoutTonesOrComponents)
{
    // Only the grinning face, the FE0F smiling face, the waving hand and the family survive. The
    // unqualified, toned, malformed and versionless lines are dropped, and so is all of Component.
    // A group with no entries left is not listed.
    const EmojiCatalog catalog = EmojiCatalog::parse(QString::fromUtf8(sampleList));
    EXPECT_EQ(catalog.groups(), (QStringList{"Smileys & Emotion", "People & Body"}));
    ASSERT_EQ(catalog.entries().size(), 4u);
    EXPECT_EQ(catalog.entries()[0].emoji, QString::fromUtf8("😀"));
    EXPECT_EQ(catalog.entries()[0].name, QStringLiteral("grinning face"));
    EXPECT_EQ(catalog.entries()[1].emoji, QString::fromUtf8("☺️"));
    // group is an index into groups(). The waving hand is in People & Body, index 1.
    EXPECT_EQ(catalog.entries()[2].group, 1);
    // A sequence of code points is one emoji.
    EXPECT_EQ(catalog.entries()[3].emoji, QString::fromUtf8("👨‍👩‍👧"));
    // The name is everything after the version, colon and commas included.
    EXPECT_EQ(catalog.entries()[3].name, QStringLiteral("family: man, woman, girl"));
}

// Figures in the five skin tones: one written with the presentation selector alone but not with a
// tone, and one of two people, who also come in mixed tones.
const char* const tonedList = R"(# group: People & Body
261D FE0F                                              ; fully-qualified     # ☝️ E0.6 index pointing up
261D                                                   ; unqualified         # ☝ E0.6 index pointing up
261D 1F3FB                                             ; fully-qualified     # ☝🏻 E1.0 index pointing up: light skin tone
261D 1F3FC                                             ; fully-qualified     # ☝🏼 E1.0 index pointing up: medium-light skin tone
261D 1F3FD                                             ; fully-qualified     # ☝🏽 E1.0 index pointing up: medium skin tone
261D 1F3FE                                             ; fully-qualified     # ☝🏾 E1.0 index pointing up: medium-dark skin tone
261D 1F3FF                                             ; fully-qualified     # ☝🏿 E1.0 index pointing up: dark skin tone
1F9D1 200D 1F91D 200D 1F9D1                            ; fully-qualified     # 🧑‍🤝‍🧑 E12.0 people holding hands
1F9D1 1F3FB 200D 1F91D 200D 1F9D1 1F3FB                ; fully-qualified     # 🧑🏻‍🤝‍🧑🏻 E12.0 people holding hands: light skin tone
1F9D1 1F3FB 200D 1F91D 200D 1F9D1 1F3FC                ; fully-qualified     # 🧑🏻‍🤝‍🧑🏼 E12.1 people holding hands: light skin tone, medium-light skin tone
1F9D1 1F3FC 200D 1F91D 200D 1F9D1 1F3FB                ; fully-qualified     # 🧑🏼‍🤝‍🧑🏻 E12.0 people holding hands: medium-light skin tone, light skin tone
1F9D1 1F3FC 200D 1F91D 200D 1F9D1 1F3FC                ; fully-qualified     # 🧑🏼‍🤝‍🧑🏼 E12.0 people holding hands: medium-light skin tone
1F9D1 1F3FD 200D 1F91D 200D 1F9D1 1F3FD                ; fully-qualified     # 🧑🏽‍🤝‍🧑🏽 E12.0 people holding hands: medium skin tone
1F9D1 1F3FE 200D 1F91D 200D 1F9D1 1F3FE                ; fully-qualified     # 🧑🏾‍🤝‍🧑🏾 E12.0 people holding hands: medium-dark skin tone
1F9D1 1F3FF 200D 1F91D 200D 1F9D1 1F3FF                ; fully-qualified     # 🧑🏿‍🤝‍🧑🏿 E12.0 people holding hands: dark skin tone
1F44B                                                  ; fully-qualified     # 👋 E0.6 waving hand
1F44B 1F3FD                                            ; fully-qualified     # 👋🏽 E1.0 waving hand: medium skin tone
1F9B8                                                  ; fully-qualified     # 🦸 E11.0 superhero
)";

// The emoji of these code points.
QString emoji(std::initializer_list<char32_t> codePoints)
{
    // fromUcs4 turns each code point into one or two UTF-16 units.
    const std::u32string s(codePoints);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

TEST(EmojiCatalog, AFigureInTheFiveSkinTonesCarriesThemAsVariants)
{
    // The four entries are pointing up, holding hands, waving hand and superhero. The unqualified
    // line is dropped, and each toned line folds into its figure.
    const EmojiCatalog catalog = EmojiCatalog::parse(QString::fromUtf8(tonedList));
    ASSERT_EQ(catalog.entries().size(), 4u) << "tones are no entries of their own";
    const auto& pointing = catalog.entries()[0];
    EXPECT_EQ(pointing.emoji, emoji({0x261D, 0xFE0F}));
    // A variant is written without the FE0F of its figure, and the tones come in list order, light
    // to dark.
    EXPECT_EQ(pointing.variants, (QStringList{emoji({0x261D, 0x1F3FB}), emoji({0x261D, 0x1F3FC}),
                                              emoji({0x261D, 0x1F3FD}), emoji({0x261D, 0x1F3FE}),
                                              emoji({0x261D, 0x1F3FF})}));
    // Two people: the five in which both have the same tone, light to dark.
    const auto& holding = catalog.entries()[1];
    // Mixed-tone pairs are left out, and the five pairs of a single tone are kept.
    ASSERT_EQ(holding.variants.size(), EmojiCatalog::skinToneCount);
    for (int tone = 0; tone < EmojiCatalog::skinToneCount; ++tone) {
        const char32_t t = 0x1F3FB + char32_t(tone);
        EXPECT_EQ(holding.variants[tone], emoji({0x1F9D1, t, 0x200D, 0x1F91D, 0x200D, 0x1F9D1, t}))
            << tone;
    }
    // A figure with only some of its tones offers none; one without tones has none.
    EXPECT_EQ(catalog.entries()[2].name, QStringLiteral("waving hand"));
    EXPECT_TRUE(catalog.entries()[2].variants.isEmpty());
    EXPECT_TRUE(catalog.entries()[3].variants.isEmpty());
}

TEST(EmojiCatalog, TheBuiltInListIsUnicodes)
{
    // The catalog bundled with the program, checked only by size, order, groups and a few known
    // names.
    const EmojiCatalog& catalog = EmojiCatalog::builtIn();
    ASSERT_GT(catalog.entries().size(), 1000u);
    EXPECT_EQ(catalog.entries().front().name, QStringLiteral("grinning face"));
    EXPECT_FALSE(catalog.groups().contains(QStringLiteral("Component")));
    // Every figure that takes a skin tone offers all five, and only such figures offer any.
    const auto named = [&](const QString& name) {
        return std::find_if(catalog.entries().begin(), catalog.entries().end(),
                            [&](const EmojiCatalog::Entry& e) { return e.name == name; });
    };
    for (const char* name : {"waving hand", "index pointing up", "man golfing", "handshake",
                             "people holding hands", "kiss", "superhero"}) {
        const auto entry = named(QString::fromUtf8(name));
        ASSERT_NE(entry, catalog.entries().end()) << name;
        EXPECT_EQ(entry->variants.size(), EmojiCatalog::skinToneCount) << name;
    }
    // The last variant is the darkest tone.
    EXPECT_EQ(named(QStringLiteral("waving hand"))->variants.back(), emoji({0x1F44B, 0x1F3FF}));
    for (const char* name : {"grinning face", "dog face", "family: man, woman, girl"})
        EXPECT_TRUE(named(QString::fromUtf8(name))->variants.isEmpty()) << name;
    const auto toned =
        std::count_if(catalog.entries().begin(), catalog.entries().end(),
                      [](const EmojiCatalog::Entry& e) { return !e.variants.isEmpty(); });
    EXPECT_GT(toned, 250);
}

TEST(EmojiPicker, SearchFiltersByNameAndAChoiceIsOneEmoji)
{
    EmojiPicker picker(EmojiCatalog::parse(QString::fromUtf8(sampleList)));
    QSignalSpy chosen(&picker, &EmojiPicker::chosen);
    EXPECT_EQ(picker.visibleCount(), 4);
    // Search is case-insensitive: "FAMILY" matches only "family: man, woman, girl".
    picker.searchField()->setText(QStringLiteral("FAMILY"));
    ASSERT_EQ(picker.visibleCount(), 1);
    // Return in the search field takes the first match, not the typed text.
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QString::fromUtf8("👨‍👩‍👧"));

    // Escape cancels and chooses nothing more.
    QSignalSpy cancelled(&picker, &EmojiPicker::cancelled);
    QTest::keyClick(picker.searchField(), Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(chosen.count(), 1);
}

TEST(EmojiPicker, AChosenSkinToneShowsOnEveryFigureThatTakesOne)
{
    EmojiPicker picker(EmojiCatalog::parse(QString::fromUtf8(tonedList)));
    QSignalSpy chosen(&picker, &EmojiPicker::chosen);
    // The tone menu holds a default entry followed by the five tones.
    QMenu* tones = picker.skinToneButton()->menu();
    ASSERT_NE(tones, nullptr);
    ASSERT_EQ(tones->actions().size(), 1 + EmojiCatalog::skinToneCount) << "default and five";

    // The menu's fifth entry: the medium-dark tone.
    tones->actions()[4]->trigger();
    // Menu entry 4 is tone 3, since entry 0 is the default.
    EXPECT_EQ(picker.skinTone(), 3);
    EXPECT_EQ(picker.emojiAt(0), emoji({0x261D, 0x1F3FE}));
    EXPECT_EQ(picker.emojiAt(1),
              emoji({0x1F9D1, 0x1F3FE, 0x200D, 0x1F91D, 0x200D, 0x1F9D1, 0x1F3FE}));
    // The waving hand lacks a full set here, and the superhero has no tones, so both show their
    // plain form.
    EXPECT_EQ(picker.emojiAt(2), emoji({0x1F44B})) << "no whole set of tones";
    EXPECT_EQ(picker.emojiAt(3), emoji({0x1F9B8}));
    // The button's caption is a figure in the chosen tone.
    EXPECT_EQ(picker.skinToneButton()->text(), emoji({0x270B, 0x1F3FE}));
    picker.searchField()->setText(QStringLiteral("pointing"));
    QTest::keyClick(picker.searchField(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // A choice made while a tone is set gives the toned form.
    EXPECT_EQ(chosen.at(0).at(0).toString(), emoji({0x261D, 0x1F3FE}));

    // Entry 0 goes back to the default, and only that entry stays checked.
    tones->actions()[0]->trigger();
    EXPECT_EQ(picker.skinTone(), EmojiPicker::defaultSkinTone);
    EXPECT_EQ(picker.emojiAt(0), emoji({0x261D, 0xFE0F}));
    EXPECT_TRUE(tones->actions()[0]->isChecked());
    EXPECT_FALSE(tones->actions()[4]->isChecked());
}

// The smallest rectangle holding every pixel of `area` in `image` that differs from `background`.
QRect inkIn(const QImage& image, const QRect& area, QColor background)
{
    // A pixel counts as ink when its red, green and blue differences from the background add up to
    // more than 30. Each such pixel is joined into one bounding rectangle.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                30)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

TEST(EmojiPicker, TheGridFillsThePickerAndShowsItsFirstRowWhole)
{
    EmojiPicker picker(EmojiCatalog::builtIn());
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    QListView* grid = picker.grid();

    // No blank column: the grid is as wide as the picker, whose other rows fit in that width,
    // and its cells fill the grid's width.
    EXPECT_LE(picker.width() - grid->width(), 2) << picker.width() << " " << grid->width();
    const int cell = grid->gridSize().width();
    ASSERT_GT(cell, 0);
    // The cells leave at most 2 pixels of the viewport unused, so no blank column is left over.
    EXPECT_LE(grid->viewport()->width() % cell, 2) << grid->viewport()->width();

    // Each emoji of the first row lies whole inside its cell, which lies whole in the grid.
    const QImage shown = grid->viewport()->grab().toImage();
    const QColor background = grid->viewport()->palette().color(QPalette::Base);
    // Only whole cells count as columns, and at least five must fit.
    const int columns = grid->viewport()->width() / cell;
    ASSERT_GE(columns, 5);
    for (int column = 1; column < columns; ++column) {
        // In this list view index n is the nth cell, so index(column, 0) lies on the first row.
        const QRect box = grid->visualRect(grid->model()->index(column, 0));
        EXPECT_TRUE(grid->viewport()->rect().contains(box)) << column;
        EXPECT_EQ(box.top(), grid->visualRect(grid->model()->index(0, 0)).top())
            << column << " is not on the first row";
        const QRect ink = inkIn(shown, box, background);
        ASSERT_FALSE(ink.isEmpty()) << column;
        // The strict comparisons demand at least one pixel of margin on every side of the emoji.
        EXPECT_GT(ink.top(), box.top()) << column << " touches the top of its cell";
        EXPECT_LT(ink.bottom(), box.bottom()) << column << " touches the bottom of its cell";
        EXPECT_GT(ink.left(), box.left()) << column;
        EXPECT_LT(ink.right(), box.right()) << column;
    }
}

TEST(EmojiButton, PostsOneNotificationForAChoiceAndNoneForACancel)
{
    QWidget window;
    auto* button = new EmojiButton(&window);
    int owner = 0;
    // The button posts with this address as its notification object, which the check on posts
    // compares.
    button->setNotificationObject(&owner);
    window.show();
    std::vector<Notification> posts;
    // A null object observes posts from any sender, and the token is kept for the whole test.
    const auto token = NotificationCenter::defaultCenter().observe(
        notifications::createEmojiText, nullptr,
        [&](const Notification& n) { posts.push_back(n); });

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(button->popover(), nullptr);
    EXPECT_TRUE(button->popover()->isShown());
    // Escape in the search field closes the popover and posts nothing.
    QTest::keyClick(button->picker()->searchField(), Qt::Key_Escape);
    EXPECT_FALSE(button->popover()->isShown());
    EXPECT_TRUE(posts.empty());

    QTest::mouseClick(button, Qt::LeftButton);
    button->picker()->searchField()->setText(QStringLiteral("pizza"));
    ASSERT_GE(button->picker()->visibleCount(), 1);
    // Chooses the first visible match for "pizza".
    button->picker()->choose(0);
    EXPECT_FALSE(button->popover()->isShown());
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].object, &owner);
    // The chosen emoji travels in userInfo under createEmojiTextKey.
    EXPECT_EQ(posts[0].userInfo.at(notifications::createEmojiTextKey),
              Value(QString::fromUtf8("🍕")));
}

TEST(Popover, APressInItsWindowClosesItButNotOneOnItsAnchor)
{
    QWidget window;
    window.resize(300, 200);
    auto* anchor = new QWidget(&window);
    anchor->setGeometry(10, 10, 30, 26);
    auto* elsewhere = new QWidget(&window);
    elsewhere->setGeometry(100, 100, 50, 50);
    window.show();
    Popover popover(anchor);
    popover.setContentWidget(new QWidget());
    QSignalSpy closed(&popover, &Popover::closed);

    popover.showRelativeTo(anchor);
    EXPECT_TRUE(popover.isShown());
    // A press on the anchor leaves the popover open, and a press elsewhere in the window closes it
    // and signals once.
    QTest::mousePress(anchor, Qt::LeftButton);
    EXPECT_TRUE(popover.isShown());
    QTest::mousePress(elsewhere, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(closed.count(), 1);

    popover.showRelativeTo(anchor);
    // Escape on the popover closes it too.
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown());
    // Below the anchor.
    EXPECT_GE(popover.y(), anchor->mapToGlobal(QPoint(0, anchor->height())).y());
}

} // namespace
} // namespace scrivlet
