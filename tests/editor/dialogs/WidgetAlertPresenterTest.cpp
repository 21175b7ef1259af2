// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/dialogs/WidgetAlertPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace scrivlet;

namespace {

// The alert every test here shows, with two buttons: index 0 is Discard and index 1 is Cancel, the
// last one.
const Alert kDiscard{QStringLiteral("Discard image?"),
                     QStringLiteral("Your changes will be lost."),
                     AlertStyle::Informational,
                     {QStringLiteral("Discard"), QStringLiteral("Cancel")}};

// Runs pending events so the box the presenter put on the window is up, then finds it as the
// window's child; null when there is none.
QMessageBox* openBox(QWidget& window)
{
    QCoreApplication::processEvents();
    return window.findChild<QMessageBox*>();
}

// Finds a box's button by its caption, or null when no caption matches.
QAbstractButton* button(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

TEST(WidgetAlertPresenter, ShowsTheAlertOnItsWindowAndAnswersWithTheButtonPressed)
{
    WidgetAlertPresenter presenter;
    // Each round makes a fresh window, so findChild sees only that round's box, while the one
    // presenter serves both rounds.
    for (const auto& [pressed, index] : {std::pair{"Discard", 0}, std::pair{"Cancel", 1}}) {
        QWidget window;
        window.show();
        std::optional<int> answer;
        presenter.present(&window, kDiscard, [&](int i) { answer = i; });
        QMessageBox* box = openBox(window);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), kDiscard.messageText);
        EXPECT_EQ(box->informativeText(), kDiscard.informativeText);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), button(box, "Discard"));
        // present returns before anyone chooses, so no answer may come until a button is pressed.
        EXPECT_FALSE(answer);
        QTest::mouseClick(button(box, QString::fromLatin1(pressed)), Qt::LeftButton);
        // The answer is the pressed button's index in the alert's list: 0 for Discard, 1 for
        // Cancel.
        EXPECT_EQ(answer, index) << pressed;
    }
}

TEST(WidgetAlertPresenter, EscapeAnswersTheLastButton)
{
    WidgetAlertPresenter presenter;
    QWidget window;
    window.show();
    std::optional<int> answer;
    presenter.present(&window, kDiscard, [&](int i) { answer = i; });
    QMessageBox* box = openBox(window);
    ASSERT_TRUE(box);
    // Escape on the box counts as the last button, Cancel, at index 1.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(answer, 1);
}

// A window that goes with its alert still up (a document closed by an upload's end while Quit
// asks about it) answers as Escape would, so nobody waits for it for ever.
TEST(WidgetAlertPresenter, AnAlertThatGoesWithItsWindowAnswersTheLastButton)
{
    WidgetAlertPresenter presenter;
    std::vector<int> answers;
    auto window = std::make_unique<QWidget>();
    window->show();
    presenter.present(window.get(), kDiscard, [&](int i) { answers.push_back(i); });
    ASSERT_TRUE(openBox(*window));
    // Destroying the window takes the box with it. The vector shows the callback ran exactly once,
    // with the last index, and not again as the box went.
    window.reset();
    EXPECT_EQ(answers, std::vector<int>{1});
}
