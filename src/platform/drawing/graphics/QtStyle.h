// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/drawing/graphics/FillRule.h"
#include "platform/drawing/graphics/LineStyle.h"

#include <Qt>

// Our fill and line styles in Qt's terms, shared by the graphics context and the path helpers.
namespace scrivlet::qtstyle {

inline Qt::FillRule fillRule(FillRule rule)
{
    return rule == FillRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill;
}

inline Qt::PenCapStyle cap(LineCap cap)
{
    switch (cap) {
    case LineCap::Round:
        return Qt::RoundCap;
    case LineCap::Square:
        return Qt::SquareCap;
    case LineCap::Butt:
        break;
    }
    return Qt::FlatCap;
}

inline Qt::PenJoinStyle join(LineJoin join)
{
    switch (join) {
    case LineJoin::Round:
        return Qt::RoundJoin;
    case LineJoin::Bevel:
        return Qt::BevelJoin;
    case LineJoin::Miter:
        break;
    }
    // SvgMiterJoin is Qt's PostScript miter: past the limit it falls back to a bevel, and it
    // compares the limit against the whole miter length over the line width. Qt's plain
    // MiterJoin reads its limit in another measure and cuts an over-long miter off flat instead.
    return Qt::SvgMiterJoin;
}

// The limit for SvgMiterJoin. That join takes the PostScript ratio as it is, so no halving here;
// a limit that is not a positive number allows no miter at all.
inline double miterLimit(double postScriptLimit)
{
    return (postScriptLimit > 0 && postScriptLimit < 1e300) ? postScriptLimit : 0;
}

} // namespace scrivlet::qtstyle
