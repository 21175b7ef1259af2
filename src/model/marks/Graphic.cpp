// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/Graphic.h"

#include "model/ModelConstants.h"
#include "platform/base/core/Log.h"
#include "platform/drawing/graphics/GraphicsContext.h"
#include "platform/drawing/graphics/PathUtils.h"
#include "platform/formats/archive/LegacyColorCodec.h"
#include "platform/framework/settings/UserDefaults.h"
#include "platform/framework/ui/View.h"

#include <QPainterPath>

#include <array>
#include <cmath>

namespace scrivlet {

namespace {

// Indexed by a size index after clampedSize and truncation: 0.5 gives 2 points, 1.7 gives 4, and 2
// or more gives 8.
constexpr std::array<float, 3> strokeWidths{2, 4, 8};
// The hit square (14 x 14) is larger than the drawn disc (10 x 10), so a click just outside the
// visible handle still grabs it.
constexpr double handleHitHalfSide = 7;
constexpr double handleDrawHalfSide = 5;

} // namespace

Graphic::~Graphic()
{
    Log::debug(logs::category, logs::dealloc(description()));
}

double Graphic::clampedSize(double size)
{
    // A comparison with NaN is false, so NaN takes this branch along with negatives; 5 gives 2 and
    // -1 gives 0.
    if (!(size >= 0)) // negative or NaN
        return 0;
    return std::min(size, 2.0);
}

double Graphic::strokeWidthForSize(double size)
{
    // Clamped first, so the truncated index is 0, 1 or 2 and never reads past the three widths.
    const auto index = static_cast<unsigned>(clampedSize(size));
    return strokeWidths[index];
}

Color Graphic::defaultColor()
{
    return Color::rgb(1.0, 231.0 / 255.0, 0.0, 1.0, ColorSpace::CalibratedRGB);
}

void Graphic::registerDefaults(UserDefaults& defaults)
{
    // The colour is stored as encoded data; initAtPoint decodes it, and size 1 makes new marks 4
    // points wide.
    defaults.registerDefaults({
        {keys::color, LegacyColorCodec::encode(defaultColor())},
        {keys::size, 1},
        {keys::hasShadow, true},
        {keys::hasOutline, true},
        {keys::isBold, true},
        {keys::fontSize, 28.0},
        {keys::fontName, QStringLiteral("Helvetica Neue")},
    });
}

void Graphic::initAtPoint(Point p)
{
    UserDefaults& defaults = UserDefaults::standard();
    // A missing or undecodable colour setting leaves the constructor's default colour in place.
    if (const auto data = defaults.dataValue(keys::color))
        if (const auto c = LegacyColorCodec::decode(*data))
            m_color = *c;
    // The stored size is outside input, so it is clamped like any size a control or file sets.
    m_size = clampedSize(defaults.floatValue(keys::size));
    m_hasShadow = defaults.boolValue(keys::hasShadow);
    // Only the first numberOfHandles entries move to p; the rest keep their values, and setHandles
    // announces only if something changed.
    HandleArray h = m_handles;
    for (int i = 0; i < numberOfHandles(); ++i)
        h[size_t(i)] = p;
    setHandles(h);
}

void Graphic::setColor(const Color& c)
{
    if (c == m_color)
        return;
    ChangeScope scope(*this, keys::color);
    m_color = c;
    // The kept shadow was blurred from the old colour, so it cannot be reused; the bounds do not
    // change, so the geometry caches stay.
    m_keptShadow.clear();
}

void Graphic::setSize(double size)
{
    // No clamping here; setValue clamps before calling. An equal size returns without an
    // announcement or a cache drop.
    if (size == m_size)
        return;
    ChangeScope scope(*this, keys::size);
    m_size = size;
    // Runs inside the change scope, so observers of the old value still see the old geometry.
    geometryDidChange();
}

void Graphic::setHasShadow(bool on)
{
    if (on == m_hasShadow)
        return;
    ChangeScope scope(*this, keys::hasShadow);
    m_hasShadow = on;
    // Turning the shadow on or off changes what the kept pixels must hold, so they are dropped.
    m_keptShadow.clear();
}

void Graphic::setHandles(const HandleArray& h)
{
    // Unchanged handles neither announce "handles" nor drop any cached path.
    if (h == m_handles)
        return;
    ChangeScope scope(*this, keys::handles);
    m_handles = h;
    geometryDidChange();
}

Size Graphic::canvasSize() const
{
    // An expired or never-set canvas gives the zero size.
    const auto canvas = m_canvas.lock();
    return canvas ? canvas->canvasSize() : Size();
}

void Graphic::scaleTo(double factor)
{
    HandleArray h = m_handles;
    for (int i = 0; i < numberOfHandles(); ++i)
        h[size_t(i)] = h[size_t(i)] * factor;
    setHandles(h);
}

std::optional<size_t> Graphic::indexInGraphics(const GraphicList& graphics) const
{
    for (size_t i = 0; i < graphics.size(); ++i)
        if (graphics[i].get() == this)
            return i;
    return std::nullopt;
}

size_t Graphic::proposedIndexInGraphics(const GraphicList& graphics) const
{
    const bool present = indexInGraphics(graphics).has_value();
    const int z = zIndex();
    size_t k = 0;
    // Walks down from the top and stops at the highest mark whose class is at or below this one.
    // For classes [1, 2, 3, 3, 4] and z = 3, it stops at index 3, so k = 4, just below the text.
    // An empty list leaves k at 0.
    for (size_t i = graphics.size(); i-- > 0;) {
        k = i;
        if (graphics[i]->zIndex() <= z) {
            k = i + 1;
            break;
        }
    }
    // The walk counted this mark itself; its place once taken out is one lower. k is never 0
    // here: the mark is its own class, so the walk stops at or above it.
    return present && k > 0 ? k - 1 : k;
}

std::shared_ptr<Graphic> Graphic::graphicUnderPoint(Point p, int* handle,
                                                    const GraphicList& graphics)
{
    // Walks from the top, so the first hit is the topmost mark; the cheap bounds test filters
    // before the path tests.
    for (size_t i = graphics.size(); i-- > 0;) {
        const auto& g = graphics[i];
        if (!g->drawingBounds().contains(p))
            continue;
        // A handle hit counts even off the body, and it is reported in place of -1.
        const int h = g->handleUnderPoint(p);
        if (h == -1 && !g->isContentsUnderPoint(p))
            continue;
        if (handle)
            *handle = h;
        return g;
    }
    return nullptr;
}

int Graphic::handleUnderPoint(Point p) const
{
    // Hidden handles never hit; when two hit squares overlap, the lower index wins, as with an
    // arrow whose ends coincide.
    for (int i = 0; i < numberOfHandles(); ++i) {
        if (isHiddenHandle(i))
            continue;
        if (isHandleAtPoint(m_handles[size_t(i)], p))
            return i;
    }
    return -1;
}

bool Graphic::isHandleAtPoint(Point q, Point p)
{
    const double s = handleHitHalfSide;
    return Rect(q.x - s, q.y - s, 2 * s, 2 * s).contains(p);
}

void Graphic::drawHandlesInView(GraphicsContext& gc, const View* view) const
{
    for (int i = 0; i < numberOfHandles(); ++i)
        if (!isHiddenHandle(i))
            drawHandle(gc, i, view, m_handles[size_t(i)]);
}

void Graphic::drawHandle(GraphicsContext& gc, int, const View* view, Point q) const
{
    const double s = handleDrawHalfSide;
    const Rect square(q.x - s, q.y - s, 2 * s, 2 * s);
    const Rect r = view ? view->centerScanRect(square) : Rect();

    // A dark disc whose hairline rim casts the soft shadow that lifts the handle off the picture.
    gc.save();
    // Only this pass sets the shadow, and each pass has its own save/restore, so the blue fill and
    // white ring cast none.
    gc.setLineWidth(0);
    gc.fillEllipse(r, Color::device255(0, 0, 0));
    gc.setShadow({Color::device255(0, 0, 0, 0.7), Point(0, -1), 2});
    gc.strokeEllipse(r, Color::device255(0, 0, 0));
    gc.restore();

    gc.save();
    gc.fillEllipse(r, Color::device255(11, 106, 255));
    gc.restore();

    gc.save();
    gc.setLineWidth(1.5);
    gc.strokeEllipse(r, Color::device255(255, 255, 255));
    gc.restore();
}

Shadow Graphic::markShadow(double scaleFactor)
{
    // Grows with the context's scale: at scale 2 the offset is (0, -2) and the blur is 4.
    return {Color::rgb(0, 0, 0, 0.5, ColorSpace::GenericRGB), Point(0, -scaleFactor),
            2 * scaleFactor};
}

void Graphic::setMarkShadow(GraphicsContext& gc) const
{
    gc.setShadow(markShadow(gc.scaleFactor()));
    // The context fills the mutable m_keptShadow during this const draw; setColor, setHasShadow
    // and geometryDidChange clear it.
    gc.keepNextDrawingIn(&m_keptShadow);
}

Rect Graphic::boundsWithMargin(const Rect& pathBounds) const
{
    // Size 2 gives a margin of 8 on each side; the clamp keeps a damaged size from inflating the
    // bounds.
    const double margin = 7 + 0.5 * clampedSize(m_size);
    return pathBounds.insetBy(-margin, -margin);
}

QPainterPath Graphic::hitPathFor(const QPainterPath& drawingPath, double strokeWidth)
{
    constexpr double minimumHitWidth = 10;
    constexpr double hitMiterLimit = 10;
    // Arrow passes 0 and an 8-point stroke still gets 10, so only strokes wider than 10 widen the
    // band.
    return PathUtils::strokedPath(drawingPath, std::max(minimumHitWidth, strokeWidth),
                                  LineCap::Butt, LineJoin::Miter, hitMiterLimit);
}

Value Graphic::value(const QString& key) const
{
    if (key == keys::color)
        return m_color;
    if (key == keys::size)
        return m_size;
    if (key == keys::hasShadow)
        return m_hasShadow;
    if (key == keys::handles)
        return Value::custom(m_handles);
    if (key == keys::didGetCreated)
        return didGetCreated();
    if (key == keys::drawingBounds)
        return drawingBounds();
    // Answered as a list of strings so the undo machinery can read it through the same key-value
    // path.
    if (key == keys::keysForValuesToObserveForUndo) {
        Value::List l;
        for (const QString& k : keysForValuesToObserveForUndo())
            l.emplace_back(k);
        return l;
    }
    return Observable::value(key);
}

bool Graphic::setValue(const QString& key, const Value& v)
{
    // Each key is taken only with a value of the right type; anything else falls through to
    // Observable::setValue.
    if (key == keys::color && v.color()) {
        setColor(*v.color());
        return true;
    }
    if (key == keys::size && v.isNumber()) {
        // Controls, undo and files may send any number, so the size is clamped here before
        // setSize.
        setSize(clampedSize(v.toDouble()));
        return true;
    }
    if (key == keys::hasShadow && v.isNumber()) {
        setHasShadow(v.toBool());
        return true;
    }
    if (key == keys::handles && v.custom<HandleArray>()) {
        setHandles(*v.custom<HandleArray>());
        return true;
    }
    return Observable::setValue(key, v);
}

QStringList Graphic::keysAffecting(const QString& derivedKey) const
{
    if (derivedKey == keys::drawingContents)
        return keysAffectingDrawingContents();
    if (derivedKey == keys::drawingBounds)
        return graphicClass().keyPathsForValuesAffectingDrawingBounds;
    return Observable::keysAffecting(derivedKey);
}

QStringList Graphic::keysAffectingDrawingContents() const
{
    // A value the user can change or undo restores is a value the picture shows, unless the kind
    // says otherwise: a recoloured mark never stays in its old colour because a list missed it.
    // Keys of the bounds are left out, as a change of those redraws the mark already.
    const GraphicClass& cls = graphicClass();
    // For Arrow, the contents list {color, hasShadow} gains nothing: size and handles are bounds
    // keys, and color and hasShadow are already present.
    QStringList redrawing = cls.keyPathsForValuesAffectingDrawingContents;
    for (const QStringList& more : {keyPathsForSettableValues(), keysForValuesToObserveForUndo()}) {
        for (const QString& key : more) {
            if (!redrawing.contains(key) &&
                !cls.keyPathsForValuesAffectingDrawingBounds.contains(key))
                redrawing.append(key);
        }
    }
    // Removed last, so a key the kind names as drawing nothing is dropped even from its own
    // contents list.
    for (const QString& key : cls.keyPathsNotAffectingDrawing)
        redrawing.removeAll(key);
    return redrawing;
}

QString Graphic::description() const
{
    return Log::describe(qPrintable(m_class.name), this);
}

} // namespace scrivlet
