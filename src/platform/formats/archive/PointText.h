// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/base/geometry/Point.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>

// A point value keeps its point as text, "{x, y}". Other writers choose their own number of
// digits ("{93, 60}", "{424.0, 775.0}", exponents for large values), so reading takes any decimal
// form. Writing uses the shortest text that reads back to the same double, so our files give
// back exactly the points that went in.
namespace scrivlet::PointText {

// Texts longer than this are not points; the limit keeps a hostile value from costing anything.
constexpr qsizetype kMaxLength = 128;

// The longest text format() makes: two numbers of at most 24 characters
// ("-1.7976931348623157e+308"), braces, a comma and a space.
constexpr size_t kMaxFormatted = 52;

QString format(Point p);
// The same text in `buffer`, for writers that take bytes.
std::string_view format(Point p, std::array<char, kMaxFormatted>& buffer);

// The point in `text`, or nullopt when it is not "{x, y}" with two finite decimal numbers
// (spaces allowed around each; "inf", "nan" and hexadecimal are refused).
std::optional<Point> parse(QStringView text);

} // namespace scrivlet::PointText
