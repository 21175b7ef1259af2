// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/text/TextEditingView.h"
#include "editor/text/TextView.h"
#include "model/marks/Text.h"
#include "model/text/TextLimits.h"
#include "platform/framework/responder/ResponderChain.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace scrivlet;

namespace {

// A 400 x 300 canvas with a text clicked at (50, 200) in its y-up coordinates, edited in place.
class TextEditingViewTest : public testing::Test {
protected:
    // Registers the graphic defaults before the descriptor creates the mark. The canvas is sized
    // before the view is made because the first test places the field by subtracting from the
    // canvas height of 300.
    void SetUp() override
    {
        Graphic::registerDefaults(UserDefaults::standard());
        m_canvas.resize(400, 300);
        m_mark = std::static_pointer_cast<Text>(Text::descriptor().create({50, 200}));
        m_view = TextEditingView::create(m_mark, &m_canvas);
        // TextEditingView::create can return null, and every test below dereferences m_view, so a
        // failed creation stops here.
        ASSERT_TRUE(m_view);
    }
    // Delivers any events still posted by the test before the fixture's widgets are destroyed.
    void TearDown() override { QCoreApplication::processEvents(); }

    // Types as the keyboard does: one key event per character.
    void type(const QString& s)
    {
        for (QChar c : s) {
            // A newline becomes Qt::Key_Return with empty text, so the field handles it as the
            // Return key rather than as an inserted character. Any other character uses its
            // Unicode value as the key code and also carries itself as the text: 'H' gives 0x48,
            // which is Qt::Key_H, but 'e' gives 0x65, which matches no letter key, so the text is
            // what inserts it.
            const int key = c == QLatin1Char('\n') ? int(Qt::Key_Return) : int(c.unicode());
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier,
                            c == QLatin1Char('\n') ? QString() : QString(c));
            // sendEvent delivers synchronously, so a test can read the mark's contents as soon as
            // type returns.
            QApplication::sendEvent(m_view, &press);
        }
    }

    QWidget m_canvas;
    std::shared_ptr<Text> m_mark;
    // A QPointer becomes null if the view is deleted, which lets SetUp assert that create produced
    // one.
    QPointer<TextEditingView> m_view;
};

} // namespace

TEST_F(TextEditingViewTest, StartsOverTheMarkWithThePlaceholderSelected)
{
    EXPECT_EQ(m_view->parentWidget(), &m_canvas);
    EXPECT_EQ(m_view->toPlainText(), "Text");
    // The whole placeholder starts selected, so the first key typed replaces it rather than being
    // added to it.
    EXPECT_EQ(m_view->textCursor().selectedText(), "Text");
    // The tests below pass this same 345 to naturalSizeForTextContainerWidth.
    EXPECT_EQ(m_mark->textContainerWidth(), 345.0);
    // The field lies where the box is, turned into the widget's y-down coordinates.
    const Rect b = m_mark->bounds();
    EXPECT_EQ(m_view->geometry().left(), int(b.minX()));
    // The mark is in y-up coordinates and the widget is y-down, so the field's top is the canvas
    // height minus the box's maxY. For example, a maxY of 220 would put the top at 300 − 220 = 80.
    EXPECT_EQ(m_view->geometry().top(), int(300 - b.maxY()));
    EXPECT_EQ(m_view->geometry().height(), int(b.height()));
    // Rich text is off, which the paste test relies on when it checks that no HTML styling gets
    // through.
    EXPECT_FALSE(m_view->acceptRichText());
    EXPECT_EQ(m_view->palette().color(QPalette::Highlight).alphaF(), 0.8f);
}

TEST_F(TextEditingViewTest, TypingReplacesThePlaceholderAndFitsTheBoxAtOnce)
{
    // Both values are taken before typing, so the checks below can tell that the box grew in
    // place.
    const int top = m_view->geometry().top();
    const Rect before = m_mark->bounds();
    type("Hello world");
    EXPECT_EQ(m_mark->contents(), "Hello world");
    const Size natural = m_mark->naturalSizeForTextContainerWidth(345);
    // The size is compared right after type returns, with no events processed in between, so the
    // box must be refitted during each keystroke.
    EXPECT_EQ(m_mark->bounds().size, natural);
    EXPECT_EQ(m_mark->bounds().maxY(), before.maxY()); // the top stays

    // A second line grows the box and the field downward.
    type("\nsecond line");
    EXPECT_EQ(m_mark->numberOfLines(), 2);
    // In y-down coordinates the field's top stays fixed, so the extra line adds height at the
    // bottom.
    EXPECT_EQ(m_view->geometry().top(), top);
    EXPECT_EQ(m_view->geometry().height(), int(m_mark->bounds().height()));
    // The check is against 1.9 times the one-line height rather than exactly 2, which leaves room
    // for line spacing.
    EXPECT_GT(m_mark->bounds().height(), before.height() * 1.9);
}

TEST_F(TextEditingViewTest, PastingKeepsOnlyThePlainText)
{
    auto* rich = new QMimeData; // the clipboard takes it
    // The HTML carries bold, italic and a red colour, and the plain-text alternative below holds
    // only the words. The loop over fragments then checks that neither italic nor red reached the
    // document.
    rich->setHtml("<b style='color:red'>bold</b> <i>words</i>");
    rich->setText("bold words");
    QApplication::clipboard()->setMimeData(rich);
    m_view->paste();
    EXPECT_EQ(m_mark->contents(), "bold words");
    // One set of attributes over the whole text: no fragment picked up the pasted styling.
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            EXPECT_FALSE(it.fragment().charFormat().fontItalic());
            EXPECT_NE(it.fragment().charFormat().foreground().color(), QColor(Qt::red));
        }
}

TEST_F(TextEditingViewTest, TypingIsUndoneByTheFieldItself)
{
    type("Typed");
    ASSERT_EQ(m_mark->contents(), "Typed");
    // The undo goes through the field's own document, and the mark's contents follow it back to
    // the placeholder.
    m_view->undo();
    EXPECT_EQ(m_mark->contents(), "Text");
}

TEST_F(TextEditingViewTest, FinishingWithOnlyWhiteSpaceAsksForRemoval)
{
    // The input mixes spaces with a newline. finalize returns false for any text made only of
    // white space.
    type("  \n ");
    EXPECT_FALSE(m_view->finalize());
    // Selecting everything first makes the typed word replace the white space instead of being
    // added to it.
    m_view->selectAll();
    type("kept");
    EXPECT_TRUE(m_view->finalize());
}

TEST_F(TextEditingViewTest, RestylingTheMarkRestylesTheField)
{
    // Colour components run from 0 to 1, so rgb(0, 0, 1) must show up as QColor(0, 0, 255) in the
    // field.
    m_mark->setColor(Color::rgb(0, 0, 1));
    m_mark->setIsItalic(true);
    QTextCursor c(m_view->document());
    // A cursor reports the format of the character before it. At position 0 there is none, so the
    // cursor moves past the first character before reading.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(c.charFormat().fontItalic());
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(0, 0, 255));
}

TEST_F(TextEditingViewTest, LightTextWithoutOutlineGetsAShadowWhileEdited)
{
    const std::tuple<Color, bool, bool> cases[] = {
        {Color::rgb(1, 1, 1), false, true},  // light, no outline: shadow
        {Color::rgb(1, 1, 1), true, false},  // light with outline
        {Color::rgb(0, 0, 1), false, false}, // dark
    };
    // The cases run in order on the same mark. The second case therefore also checks that the
    // shadow added by the first is taken away again once an outline is set.
    for (const auto& [colour, outline, shadow] : cases) {
        m_mark->setColor(colour);
        m_mark->setHasOutline(outline);
        // qobject_cast gives null both when there is no effect and when the effect is not a drop
        // shadow.
        const auto* effect = qobject_cast<QGraphicsDropShadowEffect*>(m_view->graphicsEffect());
        EXPECT_EQ(effect != nullptr, shadow) << colour.luma() << " outline " << outline;
        if (effect) {
            EXPECT_EQ(effect->color(), QColor::fromRgbF(0, 0, 0, 0.7f));
            EXPECT_EQ(effect->offset(), QPointF(0, 0.5));
        }
    }
}

TEST_F(TextEditingViewTest, PastingMoreThanATextHoldsKeepsWhatFits)
{
    // Over the placeholder, which the paste replaces.
    const QString pasted = QStringLiteral("words, ").repeated(10000);
    QApplication::clipboard()->setText(pasted);
    m_view->paste();
    // The paste is 7 × 10000 = 70000 characters. left() keeps the first kMaxSize of them, or the
    // whole string if kMaxSize is larger.
    const QString kept = pasted.left(TextLimits::kMaxSize);
    EXPECT_EQ(m_view->toPlainText(), kept);
    EXPECT_EQ(m_mark->contents(), kept);
    // Taken back in one step, with the part that did not fit.
    m_view->undo();
    EXPECT_EQ(m_mark->contents(), "Text");
}

TEST_F(TextEditingViewTest, TypingPastALimitOfTheTextLeavesItAsItWas)
{
    // Both parts start exactly at their limits. The word is kMaxUnbrokenLength 'w's. The letter is
    // an 'a' followed by kMaxClusterLength − 1 combining acute accents, which makes a cluster of
    // kMaxClusterLength code units.
    const QString word(TextLimits::kMaxUnbrokenLength, u'w');
    const QString letter = u'a' + QString(TextLimits::kMaxClusterLength - 1, QChar(0x0301));
    const QString text = word + u' ' + letter;
    type(text);
    ASSERT_EQ(m_mark->contents(), text);
    // One more combining mark than a character may hold.
    type(QString(QChar(0x0301)));
    EXPECT_EQ(m_view->toPlainText(), text);
    // One more letter than a word may hold.
    QTextCursor cursor = m_view->textCursor();
    // Position word.size() lies between the last 'w' and the space, so a typed 'w' makes the word
    // one letter too long.
    cursor.setPosition(int(word.size()));
    m_view->setTextCursor(cursor);
    type("w");
    EXPECT_EQ(m_view->toPlainText(), text);
    // Deleting the space between the long word and the next joins them past the limit.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The Delete key removes the space after the cursor, which would join the long word to the
    // accented letter. The field refuses this, so both the field and the mark keep the text.
    QApplication::sendEvent(m_view, &del);
    EXPECT_EQ(m_view->toPlainText(), text);
    EXPECT_EQ(m_mark->contents(), text);
    // What keeps within the limits is typed as ever.
    m_view->moveCursor(QTextCursor::End);
    type(" ok");
    EXPECT_EQ(m_mark->contents(), text + QStringLiteral(" ok"));
}

TEST_F(TextEditingViewTest, FieldOfARemovedMarkIsInert)
{
    // Drops the test's reference to the mark. After that, typing must not fail, and finalize
    // reports false.
    m_mark.reset();
    type("x");
    EXPECT_FALSE(m_view->finalize());
}

TEST(TextView, NeverTakesTheKeyboard)
{
    TextView view;
    // The read-only view uses Qt::NoFocus, so it cannot take keyboard focus away from an editing
    // field.
    EXPECT_EQ(view.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(view.isReadOnly());
}

TEST_F(TextEditingViewTest, TheMenusUndoAndRedoTakeBackTheTypingNotTheDocument)
{
    ResponderChain& chain = ResponderChain::shared();
    QAction undo;
    QAction redo;
    undo.setText(QStringLiteral("Undo Add Text"));
    // validateAction returns whether the action is enabled. It also rewrites the title: even when
    // nothing can be undone yet, "Undo Add Text" becomes a plain "Undo".
    EXPECT_FALSE(chain.validateAction(QStringLiteral("undo"), &undo, m_view))
        << "nothing typed yet";
    EXPECT_EQ(undo.text(), QStringLiteral("Undo")) << "the typing's steps have no names";

    type("Hello");
    EXPECT_TRUE(chain.validateAction(QStringLiteral("undo"), &undo, m_view));
    EXPECT_FALSE(chain.validateAction(QStringLiteral("redo"), &redo, m_view));
    // sendAction returns true when something along the chain, starting from m_view, handled the
    // action. Here the field undoes "Hello".
    ASSERT_TRUE(chain.sendAction(QStringLiteral("undo"), &undo, m_view));
    EXPECT_EQ(m_view->toPlainText(), QStringLiteral("Text"));
    EXPECT_EQ(m_mark->contents(), QStringLiteral("Text")) << "the mark follows the field";

    EXPECT_TRUE(chain.validateAction(QStringLiteral("redo"), &redo, m_view));
    EXPECT_EQ(redo.text(), QStringLiteral("Redo"));
    ASSERT_TRUE(chain.sendAction(QStringLiteral("redo"), &redo, m_view));
    EXPECT_EQ(m_mark->contents(), QStringLiteral("Hello"));
}
