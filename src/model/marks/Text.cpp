// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Text.h"

#include "model/ModelConstants.h"
#include "model/helpers/Cursors.h"
#include "model/text/TextLayout.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/framework/settings/UserDefaults.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace scrivlet {

namespace {

constexpr std::array<double, 3> fontSizes{20, 28, 43};
constexpr int handleCount = 7;
constexpr int leftHandle = 0;
constexpr int rightHandle = 1;
constexpr int bottomHandle = 2;
constexpr int bottomLeft = 3;
constexpr int bottomRight = 4;
constexpr int topRight = 5;
constexpr int topLeft = 6;
// A box at most this wide at its first edit was made by a click, not dragged out.
constexpr double clickedBoxWidth = 20;
// A clicked text starts this far left of the click, so its glyphs (after the line padding)
// begin where the user clicked; it also keeps the wrap this far from the canvas's edge.
constexpr double clickInset = 5;
const QString defaultFontName = QStringLiteral("Helvetica Neue");

int flippedHorizontally(int h)
{
    switch (h) {
    case leftHandle:
        return rightHandle;
    case rightHandle:
        return leftHandle;
    case bottomLeft:
        return bottomRight;
    case bottomRight:
        return bottomLeft;
    case topRight:
        return topLeft;
    case topLeft:
        return topRight;
    default:
        return h;
    }
}

int flippedVertically(int h)
{
    switch (h) {
    case bottomLeft:
        return topLeft;
    case topLeft:
        return bottomLeft;
    case bottomRight:
        return topRight;
    case topRight:
        return bottomRight;
    default:
        return h;
    }
}

bool isFinite(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// Up to the next whole point; a hair of floating-point noise above a whole number stays put.
double ceilToGrid(double v)
{
    return std::ceil(v - 1e-9);
}

} // namespace

const GraphicClass& Text::descriptor()
{
    static const GraphicClass cls{
        .name = QStringLiteral("Text"),
        .numberOfHandles = handleCount,
        .hiddenHandles = {bottomLeft, bottomRight, topRight, topLeft},
        .creationSizingHandle = topRight,
        .creationCursor = Qt::IBeamCursor,
        .keyPathsForValuesAffectingDrawingContents = {keys::color, keys::isUnderlined,
                                                      keys::hasOutline},
        .keyPathsForValuesAffectingDrawingBounds = {keys::handles, keys::isBold, keys::isItalic,
                                                    keys::fontSize, keys::fontName},
        // Whether the user gave the box its width decides how the box fits its text: a change
        // shows through the handles it moves.
        .keyPathsNotAffectingDrawing = {keys::hasUserSpecifiedWidth},
        .create = [](Point p) { return Graphic::create<Text>(p); },
        .toolNumber = 7,
        .usageName = QStringLiteral("Texts"),
    };
    return cls;
}

double Text::fontSizeForSize(double size)
{
    return fontSizes[static_cast<size_t>(clampedSize(size))];
}

int Text::sizeForFontSize(double fontSize)
{
    for (size_t i = 0; i < fontSizes.size(); ++i)
        if (fontSize == fontSizes[i])
            return int(i);
    if (!(fontSize > fontSizes[0])) // NaN reads as the smallest
        return 0;
    return fontSize >= fontSizes[2] ? 2 : 1;
}

Text::Text() : Graphic(descriptor())
{
    m_format.fontName = defaultFontName;
}

Text::~Text() = default;

void Text::initAtPoint(Point p)
{
    Graphic::initAtPoint(p);
    const UserDefaults& defaults = UserDefaults::standard();
    // A settings file written by hand may hold anything; a size that is no number falls back to
    // the size new texts have out of the box.
    const double size = defaults.floatValue(keys::fontSize);
    m_format.fontSize = std::isfinite(size) ? std::max(size, minimumFontSize) : fontSizes[1];
    m_format.fontName = defaults.stringValue(keys::fontName).value_or(defaultFontName);
    m_hasOutline = defaults.boolValue(keys::hasOutline);
    m_format.isItalic = defaults.boolValue(keys::isItalic);
    m_format.isBold = defaults.boolValue(keys::isBold);
    Graphic::setSize(sizeIndex());
}

std::optional<QCursor> Text::cursorForHandle(int handle) const
{
    switch (handle) {
    case -1:
        return QCursor(Qt::OpenHandCursor);
    case leftHandle:
    case rightHandle:
        return Cursors::sharedInstance().resizeLeftRight();
    case bottomHandle:
        return Cursors::sharedInstance().resizeTopBottom();
    default:
        return std::nullopt;
    }
}

Rect Text::bounds() const
{
    const HandleArray& h = handles();
    return Rect(h[bottomLeft].x, h[bottomLeft].y, h[bottomRight].x - h[bottomLeft].x,
                h[topLeft].y - h[bottomLeft].y);
}

void Text::storeHandles(Point bl, Point br, Point tr, Point tl, double xLeft, double xRight)
{
    HandleArray h = handles();
    h[leftHandle] = Point(xLeft, bl.y + (tl.y - bl.y) / 2);
    h[rightHandle] = Point(xRight, br.y + (tr.y - br.y) / 2);
    h[bottomHandle] = Point(tl.x + (tr.x - tl.x) / 2, bl.y);
    h[bottomLeft] = bl;
    h[bottomRight] = br;
    h[topRight] = tr;
    h[topLeft] = tl;
    setHandles(h);
}

int Text::resizeByMovingHandle(int handle, Point delta, Point, Qt::KeyboardModifiers)
{
    if (!isFinite(delta))
        return handle;
    const HandleArray& h = handles();
    Point bl = h[bottomLeft], br = h[bottomRight], tr = h[topRight], tl = h[topLeft];
    double xL = h[leftHandle].x, xR = h[rightHandle].x;

    if (handle == leftHandle || handle == bottomLeft || handle == topLeft) {
        bl.x += delta.x;
        tl.x += delta.x;
        xL += delta.x;
    } else if (handle == rightHandle || handle == bottomRight || handle == topRight) {
        br.x += delta.x;
        tr.x += delta.x;
        xR += delta.x;
    }
    if (bl.x > br.x) {
        std::swap(bl, br);
        std::swap(tl, tr);
        std::swap(xL, xR);
        handle = flippedHorizontally(handle);
    }
    if (handle == bottomLeft || handle == bottomRight) {
        bl.y += delta.y;
        br.y += delta.y;
    } else if (handle == topRight || handle == topLeft) {
        tl.y += delta.y;
        tr.y += delta.y;
    }
    if (bl.y > tl.y) {
        std::swap(bl, tl);
        std::swap(br, tr);
        handle = flippedVertically(handle);
    }

    const bool widthHandle = handle == leftHandle || handle == rightHandle;
    if (widthHandle) {
        // The top edge stays; the bottom goes where the text needs it at the new width. The
        // box keeps the dragged width, whatever the text measures.
        const double w = tr.x - tl.x;
        const double grow = naturalSizeForTextContainerWidth(w).height - (tr.y - br.y);
        bl.y -= grow;
        br.y -= grow;
        setTextContainerWidth(w);
        setHasUserSpecifiedWidth(true);
    }
    storeHandles(bl, br, tr, tl, xL, xR);

    if (handle == bottomHandle) {
        // Dragging down by d points adds d per line to the size. A text never measured yet has
        // no lines to share the drag: it is measured first, so no division by zero ever
        // reaches the size or the setting new texts start from.
        if (m_numberOfLines == 0)
            naturalSizeForTextContainerWidth(unwrappedUntilEdited());
        if (m_numberOfLines > 0) {
            const double size = fontSize() - delta.y / m_numberOfLines;
            if (std::isfinite(size)) {
                setFontSize(size);
                UserDefaults::standard().setValue(keys::fontSize, fontSize());
            }
        }
    }
    return handle;
}

void Text::translateWithDelta(Point delta, Point)
{
    if (!isFinite(delta))
        return;
    HandleArray h = handles();
    for (int i = 0; i < handleCount; ++i)
        h[size_t(i)] = h[size_t(i)] + delta;
    setHandles(h);
}

void Text::scaleTo(double factor)
{
    if (!std::isfinite(factor))
        return;
    const double h0 = bounds().height();
    const Point bl = handles()[bottomLeft];
    const double wanted = m_unclampedFontSize.value_or(fontSize()) * factor;
    setFontSize(wanted);
    if (wanted < minimumFontSize)
        m_unclampedFontSize = wanted;
    setSizeToMatchContents();
    const double h1 = bounds().height();
    // The bottom-left corner ends at factor times its old place; the box keeps its fitted size.
    // The wrapping width is not scaled, so a box the user gave a width keeps that width.
    const Point t(ceilToGrid(factor * bl.x - bl.x), ceilToGrid(factor * bl.y + (h1 - h0) - bl.y));
    translateWithDelta(t, {});
}

QStringList Text::keyPathsForSettableValues() const
{
    return {keys::color,    keys::size,     keys::isBold,     keys::isUnderlined,
            keys::isItalic, keys::fontSize, keys::hasOutline, keys::fontName};
}

QStringList Text::keysForValuesToObserveForUndo() const
{
    QStringList keysList{keys::handles,
                         keys::isBold,
                         keys::isUnderlined,
                         keys::isItalic,
                         keys::fontName,
                         keys::fontSize,
                         keys::color,
                         keys::hasOutline,
                         keys::textContainerWidth,
                         keys::hasUserSpecifiedWidth};
    // A fitting follows the text; recording it would add an undo step of its own.
    if (m_changingHandlesToMatchContents)
        keysList.removeOne(keys::handles);
    return keysList;
}

void Text::undoRegistrationForHandlesChangeDisabled(bool disabled)
{
    ChangeScope scope(*this, keys::keysForValuesToObserveForUndo);
    m_changingHandlesToMatchContents = disabled;
}

Rect Text::drawingBounds() const
{
    constexpr double sideMargin = 7;
    constexpr double topAndBottomMargin = 24;
    constexpr double narrowest = 100;
    Rect r = bounds().insetBy(-sideMargin, -topAndBottomMargin);
    if (r.width() < narrowest)
        r.size.width = narrowest;
    return r;
}

bool Text::isContentsUnderPoint(Point p) const
{
    return bounds().contains(p);
}

bool Text::isContentsInRect(const Rect& r) const
{
    return bounds().intersects(r);
}

void Text::setContents(const QString& text)
{
    if (text == m_contents)
        return;
    {
        ChangeScope scope(*this, keys::contents);
        m_contents = text;
    }
    scheduleSizeToMatchContents();
}

bool Text::isBlank() const
{
    return std::all_of(m_contents.begin(), m_contents.end(), [](QChar c) { return c.isSpace(); });
}

double Text::unwrappedUntilEdited() const
{
    // A text gets its wrapping width at its first edit; until then it does not wrap, rather
    // than wrapping at no width at all (a glyph or two per line).
    return m_textContainerWidth.value_or(TextLayout::maximumWidth);
}

double Text::layoutWidth(double width) const
{
    return std::max(std::isfinite(width) ? width : 0.0, minimumWrapWidth());
}

Size Text::alignedUp(Size s) const
{
    // Whole points lie on the pixel grid of every display scale the canvas runs at.
    return {ceilToGrid(s.width), ceilToGrid(s.height)};
}

Size Text::naturalSizeForTextContainerWidth(double width)
{
    const TextLayout::Measurement m =
        TextLayout::shared().measure(m_contents, format(), layoutWidth(width));
    m_numberOfLines = m.numberOfLines;
    const double w =
        m_hasUserSpecifiedWidth && m_textContainerWidth ? *m_textContainerWidth : m.width;
    return alignedUp({w, m.height});
}

void Text::setSizeToMatchContents()
{
    undoRegistrationForHandlesChangeDisabled(true);
    const Size natural = naturalSizeForTextContainerWidth(unwrappedUntilEdited());
    const Rect b = bounds();
    resizeByMovingHandle(bottomRight, {natural.width - b.width(), -(natural.height - b.height())},
                         {});
    undoRegistrationForHandlesChangeDisabled(false);
}

void Text::scheduleSizeToMatchContents()
{
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    if (!m_fitContext)
        m_fitContext = std::make_unique<QObject>();
    // The context goes with the mark, and Qt drops a queued call whose context is gone.
    QTimer::singleShot(0, m_fitContext.get(), [this] {
        m_fitScheduled = false;
        setSizeToMatchContents();
    });
}

Rect Text::startEditing(double canvasWidth)
{
    if (!m_textContainerWidth) {
        const Rect b = bounds();
        if (b.width() > clickedBoxWidth) {
            // Dragged out at creation: that width is the user's.
            m_textContainerWidth = b.width();
            m_hasUserSpecifiedWidth = true;
        } else {
            const double toEdge = std::isfinite(canvasWidth) ? canvasWidth - b.x() - clickInset : 0;
            m_textContainerWidth = std::max(toEdge, minimumWrapWidth());
            undoRegistrationForHandlesChangeDisabled(true);
            const Size natural = naturalSizeForTextContainerWidth(TextLayout::maximumWidth);
            translateWithDelta({-clickInset, natural.height / 2}, {});
            undoRegistrationForHandlesChangeDisabled(false);
        }
    }
    // The view grows down and to the right to what the text needs, and never shrinks.
    Rect frame = bounds();
    const Size natural = naturalSizeForTextContainerWidth(*m_textContainerWidth);
    if (natural.height > frame.height())
        frame.origin.y -= natural.height - frame.height();
    frame.size = {std::max(frame.width(), natural.width), std::max(frame.height(), natural.height)};
    setSizeToMatchContents();
    return frame;
}

} // namespace scrivlet
