// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/text/TextLayout.h"

#include "model/text/TextLimits.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextCharFormat>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <optional>

namespace scrivlet {

namespace {

// A device of 72 dots per inch, so fonts resolve one point to one canvas unit whatever the
// screen's resolution.
const QPaintDevice* pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        constexpr int dotsPerMeter = 2835; // 72 dots per inch
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

double boundedWidth(double width)
{
    if (!(width > 0))
        return 0;
    return std::min(width, TextLayout::maximumWidth);
}

TextFormat boundedFormat(TextFormat format)
{
    if (!(format.fontSize > 0))
        format.fontSize = 1;
    format.fontSize = std::min(format.fontSize, TextLayout::maximumFontSize);
    return format;
}

// Whether two formats give the same glyphs: the colour is only painted, so a text recoloured
// keeps its shaping.
bool shapesAlike(const TextFormat& a, const TextFormat& b)
{
    return a.fontName == b.fontName && a.fontSize == b.fontSize && a.isBold == b.isBold &&
           a.isItalic == b.isItalic && a.isUnderlined == b.isUnderlined;
}

// Whether a grapheme cluster shows as an emoji that the text face has a line drawing of: it
// holds a pictograph, or asks for the emoji form of a symbol (the variation selector, a keycap),
// and the face has a glyph for one of its characters.
bool faceDrawsEmoji(QStringView cluster, const QRawFont& face)
{
    bool emoji = false;
    bool drawn = false;
    for (const char32_t c : cluster.toUcs4()) {
        emoji = emoji || (c >= 0x10000 && TextLimits::isEmoji(c)) || c == 0xFE0F || c == 0x20E3;
        drawn = drawn || (TextLimits::isEmoji(c) && face.supportsCharacter(c));
    }
    return emoji && drawn;
}

// The emoji a text face would draw as line drawings of its own, in the emoji font. (The face
// comes first so letters and digits are its own, and the colour face only fills in what it
// lacks; but where it has a glyph, it wins.) Elsewhere the paragraph is left to its font, so
// the lines of a face without emoji keep the heights they always had.
QList<QTextLayout::FormatRange> emojiRanges(const QString& paragraph, const TextFormat& format)
{
    QList<QTextLayout::FormatRange> ranges;
    const QRawFont face = QRawFont::fromFont(format.faceFont());
    QTextCharFormat emoji;
    emoji.setFont(format.emojiFont(), QTextCharFormat::FontPropertiesAll);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, paragraph);
    qsizetype start = 0;
    for (qsizetype end = clusters.toNextBoundary(); end >= 0; end = clusters.toNextBoundary()) {
        if (faceDrawsEmoji(QStringView(paragraph).sliced(start, end - start), face)) {
            if (!ranges.isEmpty() && ranges.last().start + ranges.last().length == start)
                ranges.last().length += int(end - start);
            else
                ranges.append({int(start), int(end - start), emoji});
        }
        start = end;
    }
    return ranges;
}

} // namespace

TextLayout& TextLayout::shared()
{
    // One per thread: the canvas draws marks on several threads at once, and a layout (Qt's
    // and the one kept here) belongs to the thread that made it.
    thread_local TextLayout instance;
    return instance;
}

const TextLayout::Laid& TextLayout::layout(const QString& text, const TextFormat& format,
                                           double width)
{
    const QString shown = text.isEmpty() ? QStringLiteral("I") : text;
    const TextFormat f = boundedFormat(format);
    const double w = boundedWidth(width);
    if (!m_last || m_last->text != shown || !shapesAlike(m_last->format, f))
        m_last = shape(shown, f);
    if (m_last->width != w)
        breakLines(*m_last, w);
    return *m_last;
}

std::unique_ptr<TextLayout::Laid> TextLayout::shape(const QString& shown, const TextFormat& format)
{
    ++m_shapingCount;
    auto laid = std::make_unique<Laid>();
    laid->text = shown;
    laid->format = format;
    laid->width = -1; // no lines yet
    const QFont font = format.font();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : shown.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font, pointDevice());
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->setFormats(emojiRanges(paragraph, format));
        // The glyphs are made as the first lines are, and kept while the layout stays open.
        layout->beginLayout();
        laid->paragraphs.push_back(std::move(layout));
    }
    return laid;
}

void TextLayout::breakLines(Laid& laid, double width)
{
    // Lines narrower than nothing would make Qt give up wrapping; they hold at least a glyph.
    const double lineWidth = std::max(width - 2 * linePadding, 0.0);
    double y = 0;
    double used = 0;
    int lines = 0;
    for (const auto& layout : laid.paragraphs) {
        layout->clearLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(linePadding, y));
            y += line.height();
            used = std::max(used, line.naturalTextWidth());
            ++lines;
        }
    }
    laid.width = width;
    laid.measurement = {used + 2 * linePadding, y, lines};
}

TextLayout::Measurement TextLayout::measure(const QString& text, const TextFormat& format,
                                            double width)
{
    const Measurement m = layout(text, format, width).measurement;
    // The used width counts advances, but Qt breaks a line by its ink too (an italic letter
    // leaning past its advance), so a container exactly the used width may break a line
    // earlier. The width answered is a whole number of points at which the text breaks into
    // the same lines, so a box made from it holds what is drawn in it. Each attempt only breaks
    // the glyphs shaped above into lines again.
    const double widest = boundedWidth(width);
    double used = std::ceil(m.width - 1e-9);
    for (double step = 1; used < widest; step *= 2) {
        const Measurement at = layout(text, format, used).measurement;
        if (at.numberOfLines == m.numberOfLines && at.height == m.height)
            break;
        used = std::min(used + step, widest);
    }
    return {std::max(used, m.width), m.height, m.numberOfLines};
}

double TextLayout::advance(const QString& text, const TextFormat& format) const
{
    // QFontMetricsF takes a non-const device but only reads its resolution.
    auto* device = const_cast<QPaintDevice*>(pointDevice());
    return QFontMetricsF(boundedFormat(format).font(), device).horizontalAdvance(text);
}

void TextLayout::draw(QPainter& painter, QPointF topLeft, const QString& text,
                      const TextFormat& format, double width)
{
    if (text.isEmpty())
        return;
    const Laid& laid = layout(text, format, width);
    painter.save();
    painter.setPen(format.color.toQt());
    for (const auto& paragraph : laid.paragraphs)
        paragraph->draw(&painter, topLeft);
    painter.restore();
}

bool TextLayout::hasOnlyBitmapGlyphs(const QRawFont& font)
{
    // Remembered by the font itself, not its name: a run of characters no font covers has a
    // stand-in font without one, and asking it for its name crashes.
    if (const auto it = m_bitmapOnlyFonts.constFind(font); it != m_bitmapOnlyFonts.cend())
        return it.value();
    // Colour bitmaps come in a "CBDT" or "sbix" table; outlines in "glyf", "CFF " or "CFF2".
    // (Each table is copied out whole, hence the memo: the emoji font's bitmaps take 10 MB.)
    const bool bitmaps = !font.fontTable("CBDT").isEmpty() || !font.fontTable("sbix").isEmpty();
    const bool outlines = !font.fontTable("glyf").isEmpty() || !font.fontTable("CFF ").isEmpty() ||
                          !font.fontTable("CFF2").isEmpty();
    m_bitmapOnlyFonts.insert(font, bitmaps && !outlines);
    return bitmaps && !outlines;
}

TextLayout::GlyphOutlines TextLayout::glyphOutlines(const QString& text, const TextFormat& format,
                                                    double width)
{
    GlyphOutlines outlines;
    if (text.isEmpty())
        return outlines;
    const Laid& laid = layout(text, format, width);
    // The shape of each glyph of each font asked for so far; none where it has no outline.
    QHash<QRawFont, QHash<quint32, std::optional<size_t>>> shapes;
    for (const auto& paragraph : laid.paragraphs) {
        for (const QGlyphRun& run : paragraph->glyphRuns()) {
            const QRawFont font = run.rawFont();
            if (!font.isValid() || hasOnlyBitmapGlyphs(font))
                continue;
            QHash<quint32, std::optional<size_t>>& ofFont = shapes[font];
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
                auto shape = ofFont.find(glyphs[i]);
                if (shape == ofFont.end()) {
                    QPainterPath path = font.pathForGlyph(glyphs[i]);
                    std::optional<size_t> index;
                    if (!path.isEmpty()) {
                        index = outlines.shapes.size();
                        outlines.shapes.push_back(std::move(path));
                    }
                    shape = ofFont.insert(glyphs[i], index);
                }
                if (*shape)
                    outlines.placed.push_back({**shape, positions[i]});
            }
        }
    }
    return outlines;
}

} // namespace scrivlet
