// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/text/TextFormat.h"

#include <QHash>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <vector>

class QPainter;

namespace scrivlet {

// Lays out the text of text marks, for measuring and for drawing alike, so a box measured here
// always holds what is drawn in it. Every line keeps a padding of linePadding points at both
// ends; lines wrap at word boundaries (inside a word only when the word alone is too wide) and
// each newline starts a paragraph. Font sizes are in canvas points: layouts are made for a
// 72-dot-per-inch device, where one point of font size is one unit of the canvas.
//
// Shaping (finding the glyphs and their places) is the dear part of laying text out: a long text
// of combining marks or joined emoji takes seconds. So a text is shaped once for its attributes,
// and a new width only breaks the shaped glyphs into lines again. One process-wide instance keeps
// the last text shaped, since a mark is usually measured and drawn with the same text and
// attributes several times in a row. Main thread only.
class TextLayout {
public:
    static constexpr double linePadding = 5;
    // The widest container laid out. Wider ones ("no wrapping") are laid out at this width; it
    // keeps Qt's fixed-point line metrics far from overflow.
    static constexpr double maximumWidth = 1e6;
    // The largest font size laid out, for the same reason; larger sizes from a damaged file
    // are laid out at this size.
    static constexpr double maximumFontSize = 5000;

    struct Measurement {
        // The used width (longest line plus both paddings, rounded up to a whole point at
        // which the text breaks into the same lines) and the height of all lines.
        double width = 0;
        double height = 0;
        int numberOfLines = 0;
    };

    // The calling thread's instance.
    static TextLayout& shared();

    // Lays out `text` in a container `width` points wide. An empty text is measured as "I",
    // so it stays one line high.
    Measurement measure(const QString& text, const TextFormat& format, double width);
    // The advance of a string on one line, without padding.
    double advance(const QString& text, const TextFormat& format) const;
    // Draws the text with the container's top-left corner at `topLeft` in the painter's y-down
    // coordinates, in the format's colour.
    void draw(QPainter& painter, QPointF topLeft, const QString& text, const TextFormat& format,
              double width);
    // The outlines of a text's glyphs: each different glyph's once, and where every glyph is.
    struct GlyphOutlines {
        struct Placed {
            size_t shape = 0;
            QPointF position;
            bool operator==(const Placed&) const = default;
        };
        // At the origin, as the font gives it.
        std::vector<QPainterPath> shapes;
        // Every glyph with an outline (not the spaces), by the index of its shape.
        std::vector<Placed> placed;
        bool operator==(const GlyphOutlines&) const = default;
    };
    // The outline of every glyph, placed as draw() places them with the container's top-left
    // corner at the origin. Kept apart, since the cost of stroking one path grows with the
    // square of what a row of pixels crosses (a long text stroked as one path takes Qt's
    // rasterizer tens of seconds), and each different glyph once, since a text repeats few
    // glyphs many times. Bitmap glyphs (colour emoji) have no outline: their fonts are not asked
    // for one, since Qt's engine for such a font, asked for a glyph's path, keeps the wrong size
    // from then on and draws that font's glyphs at that size as nothing at all.
    GlyphOutlines glyphOutlines(const QString& text, const TextFormat& format, double width);

    // How many times this instance has shaped a text: a test and a benchmark count the passes
    // an operation takes.
    qint64 shapingCount() const { return m_shapingCount; }

private:
    // A text shaped in a format, broken into lines at one width. Each paragraph's layout stays
    // open (begun and never ended): Qt keeps an open layout's glyphs when its lines are cleared,
    // and beginning a layout anew would shape the text again.
    struct Laid {
        QString text;
        TextFormat format;
        double width = 0;
        std::vector<std::unique_ptr<QTextLayout>> paragraphs;
        Measurement measurement;
    };

    // The text laid out at `width`: shaped only when the text or the attributes that shape it
    // differ from the last.
    const Laid& layout(const QString& text, const TextFormat& format, double width);
    std::unique_ptr<Laid> shape(const QString& shown, const TextFormat& format);
    // Breaks the shaped paragraphs into lines `width` points wide.
    static void breakLines(Laid& laid, double width);
    // Whether a font's glyphs are colour bitmaps only, with no outline to ask for. Remembered for
    // each font and size in use.
    bool hasOnlyBitmapGlyphs(const QRawFont& font);

    std::unique_ptr<Laid> m_last;
    qint64 m_shapingCount = 0;
    QHash<QRawFont, bool> m_bitmapOnlyFonts;
};

} // namespace scrivlet
