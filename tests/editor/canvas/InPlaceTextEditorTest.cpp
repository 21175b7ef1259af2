// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/Tool.h"
#include "editor/text/TextEditingView.h"
#include "model/ModelConstants.h"
#include "model/document/DocumentLimits.h"
#include "model/export/ExportRenderer.h"
#include "platform/formats/archive/LegacyColorCodec.h"

#include "CanvasFixture.h"
#include "support/SettingsGuard.h"

#include <QClipboard>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace scrivlet::test {
namespace {

using InPlaceTextEditorTest = CanvasFixture;

// The smallest rectangle holding every pixel of a red text on the white picture (anti-aliased
// edges included, as long as they are still clearly red).
QRect redInk(const QImage& image)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() - std::max(c.green(), c.blue()) > 60)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

TEST_F(InPlaceTextEditorTest, TheTextStaysOnTheSamePixelsWhenItsEditingEnds)
{
    const SettingsGuard guard{keys::color, keys::hasOutline, keys::isBold, keys::fontSize};
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(keys::color, LegacyColorCodec::encode(Color::rgb(1, 0, 0)));
    defaults.setValue(keys::hasOutline, false);
    struct Case {
        const char* name = nullptr;
        Point from;
        Point to;
        QString typed;
        bool bold = false;
        double fontSize = 0;
    };
    const Case cases[] = {
        {"clicked, one word", {120, 160}, {120, 160}, QStringLiteral("Hello"), false, 28},
        {"clicked, two lines in bold",
         {60, 250},
         {60, 250},
         QStringLiteral("Wide\nlines"),
         true,
         43},
        {"dragged out, wrapping",
         {40, 200},
         {160, 150},
         QStringLiteral("wrap this text"),
         false,
         20},
    };
    for (const Case& c : cases) {
        defaults.setValue(keys::isBold, c.bold);
        defaults.setValue(keys::fontSize, c.fontSize);
        window.setCurrentTool(Tool::Text);
        canvas().setFocus();
        settle();
        canvasController().interaction().mouseDown(c.from, 1);
        canvasController().interaction().mouseDragged(c.to, Qt::NoModifier);
        canvasController().interaction().mouseUp(c.to);
        settle();
        TextEditingView* field = canvasController().textView();
        ASSERT_NE(field, nullptr) << c.name;
        for (QChar ch : c.typed) {
            const bool newline = ch == QLatin1Char('\n');
            QKeyEvent press(QEvent::KeyPress, newline ? int(Qt::Key_Return) : int(ch.unicode()),
                            Qt::NoModifier, newline ? QString() : QString(ch));
            QApplication::sendEvent(field, &press);
        }
        settle();
        const QRect whileEditing = redInk(shown());

        canvasController().stopEditingText();
        settle();
        const QRect afterwards = redInk(shown());

        ASSERT_FALSE(whileEditing.isEmpty()) << c.name;
        EXPECT_LE(std::abs(afterwards.left() - whileEditing.left()), 1) << c.name;
        EXPECT_LE(std::abs(afterwards.right() - whileEditing.right()), 1) << c.name;
        EXPECT_LE(std::abs(afterwards.top() - whileEditing.top()), 1) << c.name;
        EXPECT_LE(std::abs(afterwards.bottom() - whileEditing.bottom()), 1) << c.name;

        document.removeGraphicsAtIndexes({0});
        settle();
    }
}

// A text whose box lies on a half point: its outline is drawn from the mark's own raster, whose
// top-left is on the canvas, while the glyphs were first drawn straight into it, reaching above
// its top; both must land where the export puts them.
TEST_F(InPlaceTextEditorTest, TheCanvasShowsAnEditedTextAsTheExportHasIt)
{
    // Once editing ends, the canvas shows the text where the picture made of the document has
    // it, on the same pixels, before any undo or redo has made the mark again.
    const SettingsGuard guard{keys::color, keys::hasOutline, keys::isBold, keys::fontSize};
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setValue(keys::hasOutline, true);
    defaults.setValue(keys::fontSize, 28);
    for (const Point at : {Point(60, 160), Point(83.4, 121.7)}) {
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        window.setCurrentTool(Tool::Text);
        canvas().setFocus();
        settle();
        canvasController().interaction().mouseDown(at, 1);
        canvasController().interaction().mouseUp(at);
        settle();
        TextEditingView* field = canvasController().textView();
        ASSERT_NE(field, nullptr);
        for (QChar ch : QStringLiteral("Journey")) {
            QKeyEvent press(QEvent::KeyPress, int(ch.unicode()), Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        settle();
        canvasController().stopEditingText();
        window.setSelectionIndexes({});
        settle();

        const auto exported = ExportRenderer::render(*document.image(), marks(), true, false);
        ASSERT_TRUE(exported);
        const QImage picture = exported->pixels().convertToFormat(QImage::Format_ARGB32);
        const QImage onCanvas = shown().copy(QRect(QPoint(0, 0), picture.size()));
        EXPECT_EQ(largestDifference(onCanvas, picture), 0);
        const QImage live = drawnLive().copy(QRect(QPoint(0, 0), picture.size()));
        EXPECT_EQ(largestDifference(live, picture), 0);

        document.removeGraphicsAtIndexes({0});
        settle();
    }
}

TEST_F(InPlaceTextEditorTest, APasteKeepsTheDocumentsTextsWithinWhatItHolds)
{
    // Another text holds all but 36 characters of what the document's texts may hold together;
    // each text alone is within what one may hold, but a paste into a new one must not pass the
    // document's bound, or no save of it would succeed.
    const QString words = QStringLiteral("words, ").repeated(10000); // 70,000 units
    auto other = std::static_pointer_cast<Text>(Text::descriptor().create({20, 40}));
    other->setContents(words.left(DocumentLimits::kMaxTextSize - 36));
    document.commonSetupForURL(QStringLiteral("/captures/Room.png"), InputType::AreaSnapshot);
    document.insertGraphics({other}, IndexSet{0});
    window.setCurrentTool(Tool::Text);
    canvas().setFocus();
    settle();
    canvasController().interaction().mouseDown({120, 160}, 1);
    canvasController().interaction().mouseUp({120, 160});
    settle();
    TextEditingView* field = canvasController().textView();
    ASSERT_NE(field, nullptr);
    QApplication::clipboard()->setText(QStringLiteral("pasted words, ").repeated(10));
    field->paste();
    EXPECT_EQ(field->toPlainText(), QStringLiteral("pasted words, ").repeated(10).left(36));
    canvasController().stopEditingText();
    settle();
    ASSERT_EQ(marks().size(), 2u);
    Error error;
    EXPECT_TRUE(document.dataOfType(Document::typeName, &error))
        << error.failureReason.toStdString();
}

} // namespace
} // namespace scrivlet::test
