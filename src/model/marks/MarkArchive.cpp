// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/MarkArchive.h"

#include "model/ModelConstants.h"
#include "model/marks/Arrow.h"
#include "model/marks/ArrowNormal.h"
#include "model/marks/MarkKinds.h"
#include "model/marks/Overlay.h"
#include "model/marks/Pen.h"
#include "model/marks/Shape.h"
#include "model/marks/Text.h"
#include "model/text/TextLayout.h"
#include "model/text/TextLimits.h"
#include "platform/formats/archive/KeyedArchiver.h"
#include "platform/formats/archive/KeyedDecoder.h"
#include "platform/formats/archive/LegacyColorCodec.h"

#include <limits>
#include <span>
#include <vector>

namespace scrivlet {

namespace {

// These two names close every class chain that archiveClassOf builds.
const QString graphicClassName = QStringLiteral("Graphic");
const QString rootClassName = QStringLiteral("NSObject");

// A size index only needs to be a number: any finite one is brought into 0-2.
constexpr NumberRange anySize{-std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::max()};
// Both reading and writing take these ranges from DocumentLimits, so both sides test the same
// bounds.
constexpr NumberRange coordinates = DocumentLimits::kCoordinates;
constexpr NumberRange wrapWidths = DocumentLimits::kWrapWidths;
constexpr NumberRange fontSizes = DocumentLimits::kFontSizes;

// The writer's side of the limits: a mark that reading would refuse fails the archive, so the
// save fails instead of writing a file that cannot be opened.
bool refuseBeyond(KeyedArchiver& a, const QString& what, double value, NumberRange range)
{
    if (range.contains(value))
        return false;
    // The refusal records the reason on the archiver. Returning true lets callers stop before they
    // write any key.
    a.refuse(QStringLiteral("%1 of %2 is beyond what a document holds (%3 to %4)")
                 .arg(what)
                 .arg(value)
                 .arg(range.min)
                 .arg(range.max));
    return true;
}

bool refuseLonger(KeyedArchiver& a, const QString& what, qsizetype length, qsizetype max)
{
    // A length equal to max is still accepted.
    if (length <= max)
        return false;
    a.refuse(QStringLiteral("%1 of %2 is longer than a document holds (%3)")
                 .arg(what)
                 .arg(length)
                 .arg(max));
    return true;
}

bool refusePoints(KeyedArchiver& a, const QString& what, std::span<const Point> points)
{
    // Stops at the first coordinate out of range, testing x before y, so a mark gets at most one
    // refusal.
    for (const Point p : points)
        if (refuseBeyond(a, what, p.x, coordinates) || refuseBeyond(a, what, p.y, coordinates))
            return true;
    return false;
}

// The error pointer may be null; the reason is then dropped and only the null result remains.
std::shared_ptr<Graphic> failed(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return nullptr;
}

void encodeText(const Text& text, KeyedArchiver& a)
{
    // Every check runs before the first key is written, so a refused text leaves no partial keys.
    // The font size is tested after rounding to float, the same value encodeFloat writes.
    if (refuseLonger(a, QStringLiteral("a text's font name"), text.fontName().size(),
                     MarkArchive::kMaxFontNameLength) ||
        refuseLonger(a, QStringLiteral("a text"), text.contents().size(),
                     MarkArchive::kMaxContentsLength) ||
        refuseBeyond(a, QStringLiteral("a font size"), double(float(text.fontSize())), fontSizes))
        return;
    // TextLimits::excess gives a reason when the contents go beyond what a text may hold; an empty
    // result means they fit.
    if (const QString excess = TextLimits::excess(text.contents()); !excess.isEmpty()) {
        a.refuse(excess);
        return;
    }
    // Only a width that is present is checked; a text never edited has none.
    if (const auto width = text.textContainerWidth();
        width && refuseBeyond(a, QStringLiteral("a text's width"), *width, wrapWidths))
        return;
    a.encodeString(keys::fontName, text.fontName());
    a.encodeFloat(keys::fontSize, float(text.fontSize()));
    a.encodeBool(keys::isItalic, text.isItalic());
    a.encodeBool(keys::isBold, text.isBold());
    a.encodeBool(keys::hasOutline, text.hasOutline());
    a.encodeString(keys::contents, text.contents());
    a.encodeBool(keys::hasUserSpecifiedWidth, text.hasUserSpecifiedWidth());
    // Absent until the first edit: a text read back then still lays out unwrapped.
    if (const auto width = text.textContainerWidth())
        a.encodeNumber(keys::textContainerWidth, *width);
}

// A key that is missing or rejected by the decoder leaves the bare value. Contents are read up to
// kMaxStoredContentsLength rather than kMaxContentsLength, so a text that writing would now refuse
// still opens.
void decodeText(Text& text, const KeyedDecoder& d)
{
    if (const auto contents = d.decodeString(keys::contents, MarkArchive::kMaxStoredContentsLength))
        text.setContents(*contents);
    if (const auto name = d.decodeString(keys::fontName, MarkArchive::kMaxFontNameLength))
        text.setFontName(*name);
    if (const auto size = d.decodeFloat(keys::fontSize, fontSizes))
        text.setFontSize(double(*size));
    if (const auto on = d.decodeBool(keys::isItalic))
        text.setIsItalic(*on);
    if (const auto on = d.decodeBool(keys::isBold))
        text.setIsBold(*on);
    if (const auto on = d.decodeBool(keys::hasOutline))
        text.setHasOutline(*on);
    if (const auto on = d.decodeBool(keys::hasUserSpecifiedWidth))
        text.setHasUserSpecifiedWidth(*on);
    if (const auto width = d.decodeNumber(keys::textContainerWidth, wrapWidths))
        text.setTextContainerWidth(width->toDouble());
    // The size index follows the font size, whatever "size" said: the size controls must show
    // the step the text is drawn at.
    text.Graphic::setSize(text.sizeIndex());
}

} // namespace

// The casts are tried in order Arrow, Shape, Overlay, and at most one is added. For example, an
// ArrowNormal is recorded as "ArrowNormal" with the chain Arrow, Graphic, NSObject. A mark of none
// of these three gets only Graphic and NSObject.
ArchiveClass MarkArchive::archiveClassOf(const Graphic& mark)
{
    QStringList chain;
    if (dynamic_cast<const Arrow*>(&mark))
        chain.append(QStringLiteral("Arrow"));
    else if (dynamic_cast<const Shape*>(&mark))
        chain.append(QStringLiteral("Shape"));
    else if (dynamic_cast<const Overlay*>(&mark))
        chain.append(QStringLiteral("Overlay"));
    chain << graphicClassName << rootClassName;
    return {mark.graphicClass().name, chain};
}

void MarkArchive::encodeMark(const Graphic& mark, KeyedArchiver& a)
{
    // The colour is encoded before the checks so that its byte length can be tested against
    // kMaxColorBytes.
    const QByteArray color = LegacyColorCodec::encode(mark.color());
    const auto& all = mark.handles().contents;
    // Only the first numberOfHandles points are written; the remaining entries of the eight are
    // not stored.
    const std::vector<Point> used(all.begin(), all.begin() + mark.numberOfHandles());
    const auto* pen = dynamic_cast<const Pen*>(&mark);
    // All limits are checked before anything is written, and the pen limits apply only when the
    // mark is a Pen. A refused mark writes no keys at all.
    if (refuseLonger(a, QStringLiteral("a colour"), color.size(), kMaxColorBytes) ||
        refusePoints(a, QStringLiteral("a handle"), used) ||
        (pen && (refuseLonger(a, QStringLiteral("a pen stroke"), qsizetype(pen->points().size()),
                              kMaxPenPoints) ||
                 refusePoints(a, QStringLiteral("a pen point"), pen->points()))))
        return;
    a.encodeData(keys::color, color);
    a.encodeFloat(keys::size, float(mark.size()));
    a.encodeBool(keys::hasShadow, mark.hasShadow());
    a.encodePoints(keys::handles, used);

    // The three casts exclude each other, so a mark adds at most one group of its own keys.
    if (const auto* arrow = dynamic_cast<const ArrowNormal*>(&mark))
        a.encodeBool(keys::isInverted, arrow->isInverted());
    else if (pen)
        a.encodePoints(keys::points, pen->points());
    else if (const auto* text = dynamic_cast<const Text*>(&mark))
        encodeText(*text, a);
}

// The names follow the order of MarkKinds::all, so the allow-list order is the registry order.
QStringList MarkArchive::classNames()
{
    QStringList names;
    for (const MarkKinds::Kind& kind : MarkKinds::all())
        names.append(kind.graphicClass->name);
    return names;
}

std::shared_ptr<Graphic> MarkArchive::decodeMark(const KeyedDecoder& d, QString* error)
{
    // The class name is looked up in the registry before anything is made, so a class the registry
    // does not hold is never constructed.
    const MarkKinds::Kind* kind = MarkKinds::named(d.className());
    if (!kind)
        return failed(error, QStringLiteral("\"%1\" is not a kind of mark").arg(d.className()));
    // The decoder may have failed already, before any key is read; its own reason is passed on.
    if (d.failed())
        return failed(error, d.error());

    // A bare mark has no canvas and no user settings, so every value comes only from the file or
    // the defaults.
    const std::shared_ptr<Graphic> mark = kind->makeBare();
    // The base values are stored as they are, not through a kind's own handling (a text maps a
    // size index to a font size, which its own keys set below).
    if (const auto data = d.decodeData(keys::color, kMaxColorBytes))
        if (const auto c = LegacyColorCodec::decode(*data))
            mark->Graphic::setColor(*c);
    // A missing size reads as 0. Any finite float passes anySize, and clampedSize brings it into
    // 0-2, so 7.5 comes out within that range.
    mark->Graphic::setSize(
        Graphic::clampedSize(double(d.decodeFloat(keys::size, anySize).value_or(0))));
    mark->setHasShadow(d.decodeBool(keys::hasShadow).value_or(false));
    // All eight handles start at (0, 0). A slot that is missing or holds no point keeps that
    // value.
    HandleArray handles;
    // At most the kind's numberOfHandles slots are read, and the loop also stops at capacity.
    const auto stored = d.decodePointSlots(keys::handles, mark->numberOfHandles(), coordinates);
    for (size_t i = 0; i < stored.size() && i < size_t(HandleArray::capacity); ++i)
        if (stored[i])
            handles[i] = *stored[i];
    mark->setHandles(handles);

    if (auto* arrow = dynamic_cast<ArrowNormal*>(mark.get())) {
        arrow->setIsInverted(d.decodeBool(keys::isInverted).value_or(false));
    } else if (auto* pen = dynamic_cast<Pen*>(mark.get())) {
        if (auto points = d.decodePoints(keys::points, kMaxPenPoints, coordinates))
            pen->setPoints(std::move(*points));
    } else if (auto* text = dynamic_cast<Text*>(mark.get())) {
        decodeText(*text, d);
    }

    // A value rejected by any read above has failed the decoder. Checking once here discards the
    // whole mark rather than returning one partly set.
    if (d.failed())
        return failed(error, d.error());
    return mark;
}

} // namespace scrivlet
