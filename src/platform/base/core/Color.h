// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace scrivlet {

// The colour spaces a colour can be tagged with. Drawing treats every RGB space as sRGB and
// every white space as a grey; the tag is kept so colours read from archives are written back
// as they came.
enum class ColorSpace {
    CalibratedRGB,
    DeviceRGB,
    SRGB,
    GenericRGB,
    CalibratedWhite,
    DeviceWhite,
};

// A colour with double-precision components. QColor keeps 16 bits per channel, so model colours
// are held here and turned into QColor only when drawn. A white-space colour keeps its white
// level in red, green and blue alike.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    ColorSpace space = ColorSpace::SRGB;

    static Color rgb(double r, double g, double b, double a = 1, ColorSpace s = ColorSpace::SRGB)
    {
        return {r, g, b, a, s};
    }
    static Color white(double w, double a = 1, ColorSpace s = ColorSpace::CalibratedWhite)
    {
        return {w, w, w, a, s};
    }
    // Device RGB from 0-255 components, the form the drawing code quotes its fixed colours in.
    static Color device255(int r, int g, int b, double a = 1)
    {
        return {r / 255.0, g / 255.0, b / 255.0, a, ColorSpace::DeviceRGB};
    }

    bool isWhiteSpace() const
    {
        return space == ColorSpace::CalibratedWhite || space == ColorSpace::DeviceWhite;
    }
    double whiteLevel() const { return red; }

    // The same components tagged as another space (no colour management).
    Color inSpace(ColorSpace s) const { return {red, green, blue, alpha, s}; }
    Color withAlpha(double a) const { return {red, green, blue, a, space}; }

    // Relative luminance of the colour's own RGB components (Rec. 709 weights).
    double luma() const { return 0.2126 * red + 0.7152 * green + 0.0722 * blue; }
    // Light colours get dark outlines and shadows; the threshold is 0.6.
    bool isLight() const { return luma() >= 0.6; }

    QColor toQt() const
    {
        return QColor::fromRgbF(float(red), float(green), float(blue), float(alpha));
    }

    bool operator==(const Color&) const = default;
};

} // namespace scrivlet
