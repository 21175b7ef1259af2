// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/marks/Graphic.h"
#include "model/text/TextFormat.h"
#include "platform/base/geometry/Size.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QImage;
class QObject;
class QPainter;

namespace scrivlet {

// An editable, possibly multi-line piece of text on the picture: a box laid out in one font,
// size and colour, optionally with a contrasting outline around every glyph. Emoji are texts
// too.
//
// Seven handles: 0 and 1 in the middle of the left and right edges (they set the wrapping
// width), 2 in the middle of the bottom edge (it changes the font size) and the hidden corners
// 3 bottom-left, 4 bottom-right, 5 top-right (dragged at creation) and 6 top-left. The box is
// the rectangle of corners 3, 4 and 6.
//
// The box follows the text: after any change of the text or its attributes it is fitted to the
// contents at the next turn of the event loop (coalesced; a mark that is gone by then is left
// alone). A fitting is never an undo step: while it runs, "handles" leaves the undo keys, and
// the change of the undo keys is announced so the document drops its observation of the
// handles for that time.
class Text : public Graphic {
public:
    static const GraphicClass& descriptor();

    static constexpr double minimumFontSize = 10;
    // Size index -> font size: 20, 28 or 43 points; the index is truncated and anything else
    // (negative, NaN, huge) takes the nearest entry.
    static double fontSizeForSize(double size);
    // Font size -> size index: an exact entry gives its index, otherwise up to 20 is 0, from 43
    // on is 2 and between is 1.
    static int sizeForFontSize(double fontSize);

    ~Text() override;

    // Graphic
    std::optional<QCursor> cursorForHandle(int handle) const override;
    int zIndex() const override { return 4; }
    void scaleTo(double factor) override;
    int resizeByMovingHandle(int handle, Point delta, Point location,
                             Qt::KeyboardModifiers modifiers = {}) override;
    void translateWithDelta(Point delta, Point location) override;
    QStringList keyPathsForSettableValues() const override;
    QStringList keysForValuesToObserveForUndo() const override;
    Rect drawingBounds() const override;
    void drawContentsInView(GraphicsContext& gc, const DrawingTarget& target, bool isBeingCreated,
                            bool isBeingEdited) const override;
    void drawSelectionInView(GraphicsContext& gc, const View* view) const override;
    bool isContentsUnderPoint(Point p) const override;
    bool isContentsInRect(const Rect& r) const override;
    bool didGetCreated() const override { return true; }
    Value value(const QString& key) const override;
    bool setValue(const QString& key, const Value& v) override;

    // The box: origin at handle 3, as wide as 3 to 4 and as tall as 3 to 6.
    Rect bounds() const;

    // The text. A new mark holds the placeholder "Text".
    const QString& contents() const { return m_contents; }
    void setContents(const QString& text);
    // Whether the text holds nothing but white space and line breaks (such a text is removed
    // when editing ends).
    bool isBlank() const;

    // Attributes. The setters of font, size, traits, underline and colour refit the box at
    // the next turn of the event loop; the others only store. Non-finite numbers are refused.
    const QString& fontName() const { return m_format.fontName; }
    void setFontName(const QString& name);
    double fontSize() const { return m_format.fontSize; }
    // Stores max(10, size).
    void setFontSize(double size);
    // The size the last picture resize asked for when it was below 10 points and so was drawn at
    // 10; the next resize starts from it, so scaling to 25 % and back gives the old size again.
    // Any other change of the font size drops it. Not saved and not part of undo.
    std::optional<double> unclampedFontSize() const { return m_unclampedFontSize; }
    bool isBold() const { return m_format.isBold; }
    void setIsBold(bool on);
    bool isItalic() const { return m_format.isItalic; }
    void setIsItalic(bool on);
    bool isUnderlined() const { return m_format.isUnderlined; }
    void setIsUnderlined(bool on);
    bool hasOutline() const { return m_hasOutline; }
    void setHasOutline(bool on);
    void setColor(const Color& c) override;
    // A size index sets the font size of that step (20, 28 or 43 points).
    void setSize(double size) override;
    // The wrapping width; none until the first edit.
    std::optional<double> textContainerWidth() const { return m_textContainerWidth; }
    void setTextContainerWidth(std::optional<double> width);
    // Whether the user gave the box its width; the box then keeps textContainerWidth as its
    // width instead of the width its text needs.
    bool hasUserSpecifiedWidth() const { return m_hasUserSpecifiedWidth; }
    void setHasUserSpecifiedWidth(bool on);
    // Lines laid out at the last measurement; 0 before the first one.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int n) { m_numberOfLines = n; }

    // The attributes applied to the whole text, and its font.
    TextFormat format() const;
    QFont font() const { return m_format.font(); }
    // The outline's width as a percentage of the font size: 5 points up to 48-point text, then
    // 2 points per 24 points of size (rounded up).
    double outlineSize() const;
    // The outline's width in points.
    double outlineWidth() const { return outlineSize() * fontSize() / 100; }
    // The size index the font size reads as (see sizeForFontSize).
    int sizeIndex() const { return sizeForFontSize(fontSize()); }
    // The narrowest wrapping width: one "W" at the mark's font, and never below 20 points.
    double minimumWrapWidth() const;

    // Measuring: the size the text needs at a wrapping width (never below minimumWrapWidth;
    // the answered width is textContainerWidth when the user gave one), both sides rounded up
    // to whole points. Stores numberOfLines.
    Size naturalSizeForTextContainerWidth(double width);
    // Fits the box to the text at the wrapping width (without wrapping before the first
    // edit): the top-left corner stays. Never an undo step.
    void setSizeToMatchContents();
    // Fits at the next turn of the event loop; several requests before then fit once.
    void scheduleSizeToMatchContents();
    bool isSizeToMatchContentsScheduled() const { return m_fitScheduled; }
    // Whether a fitting runs now ("handles" is then not among the undo keys).
    bool isChangingHandlesToMatchContents() const { return m_changingHandlesToMatchContents; }
    // Announces the change of the undo keys around turning the fitting state on or off.
    void undoRegistrationForHandlesChangeDisabled(bool disabled);

    // Editing in place. startEditing applies the attributes and, on the first edit, fixes the
    // wrapping width: a box dragged out wider than 20 points keeps its width; otherwise the
    // text wraps 5 points before the canvas's right edge and the box moves so the first line
    // starts 5 points left of the click and is centred on it (neither is an undo step). It
    // answers the frame the editing view starts with: the box, grown down and right to what
    // the text needs. finishEditing answers whether the text is worth keeping (not blank).
    Rect startEditing(double canvasWidth);
    bool finishEditing() const { return !isBlank(); }

    // The glyphs (and their shadow) as last drawn, kept for the next frame or export at the same
    // scale; drawn afresh once anything they show has changed.
    const KeptRaster& keptGlyphs() const { return m_keptGlyphs; }

    // The grey frame shown while the mark is created or edited.
    void drawEditSelection(GraphicsContext& gc) const;
    // Draws the outline (when the mark has one and `outline` is set) and the glyphs (when
    // `text` is set).
    void drawContentsWithOutline(GraphicsContext& gc, bool outline, bool text) const;

protected:
    Text();
    void initAtPoint(Point p) override;

private:
    friend class Graphic;

    // The wrapping width, or no wrapping before the first edit.
    double unwrappedUntilEdited() const;
    // The width text is laid out at: never below minimumWrapWidth.
    double layoutWidth(double width) const;
    // Rounds a size up to the canvas's pixel grid (whole points without a canvas).
    Size alignedUp(Size s) const;
    // Stores handles 0-6 from the corners and the edge handles' x.
    void storeHandles(Point bl, Point br, Point tr, Point tl, double xLeft, double xRight);
    // Attribute setters funnel through here: store, then refit later.
    void setFormat(const QString& key, const TextFormat& format);
    // Sets one field of the format when it differs, through setFormat.
    template <typename T>
    void setFormatField(const QString& key, T TextFormat::*field, const T& value);
    // The offscreen image for `paint` over the box with a margin all round, or a null image
    // when it would be larger than a canvas can show.
    QImage offscreenImage(double scale, const std::function<void(QPainter&)>& paint) const;

    QString m_contents = QStringLiteral("Text");
    TextFormat m_format;
    bool m_hasOutline = false;
    std::optional<double> m_unclampedFontSize;
    std::optional<double> m_textContainerWidth;
    bool m_hasUserSpecifiedWidth = false;
    int m_numberOfLines = 0;
    bool m_changingHandlesToMatchContents = false;
    bool m_fitScheduled = false;
    // Context of the deferred fitting: it goes with the mark, so a fitting never reaches a
    // mark that is gone.
    std::unique_ptr<QObject> m_fitContext;

    // What the kept outline and glyphs were drawn from; any difference draws them afresh.
    struct Drawn {
        QString contents;
        TextFormat format;
        double width = 0;
        Rect bounds;
        Color color;
        bool hasOutline = false;
        bool operator==(const Drawn&) const = default;
    };
    mutable Drawn m_drawn;
    // The outline and the glyphs, each with its shadow, as last drawn (laying text out and
    // rasterising its glyphs is the dearest part of drawing a text).
    mutable KeptRaster m_keptOutline;
    mutable KeptRaster m_keptGlyphs;
};

} // namespace scrivlet
