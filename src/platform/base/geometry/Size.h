// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSizeF>

namespace scrivlet {

// Width and height in points; negative values are kept as given, and Rect reads such a size as
// empty.
struct Size {
    double width = 0;
    double height = 0;

    constexpr Size() = default;
    constexpr Size(double w, double h) : width(w), height(h) {}

    constexpr bool operator==(const Size&) const = default;
    // Scales both sides alike: {3, 4} * 2 is {6, 8}.
    constexpr Size operator*(double f) const { return {width * f, height * f}; }

    QSizeF toQt() const { return {width, height}; }
    static Size fromQt(QSizeF s) { return {s.width(), s.height()}; }
};

} // namespace scrivlet
