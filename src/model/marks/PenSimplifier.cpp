// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/marks/PenSimplifier.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace scrivlet::PenSimplifier {

namespace {

constexpr float minimumDistance = 0.5f;
constexpr int maximumPasses = 5;

struct FloatPoint {
    float x;
    float y;
};

FloatPoint toFloat(Point p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

bool isBetweenOrEqual(float v, float a, float c)
{
    return !((v > a && v > c) || (v < a && v < c));
}

// Whether B is a turning point of the line from A to C; when it is not, *distance gets B's
// distance from that line. Written out step by step in float, as strokes have always been thinned.
bool isTurningPoint(FloatPoint a, FloatPoint b, FloatPoint c, float* distance)
{
    const float dx = c.x - a.x;
    if (dx == 0) { // vertical: B turns when it lies above or below both ends
        if (!isBetweenOrEqual(b.y, a.y, c.y))
            return true;
        *distance = std::fabs(a.x - b.x);
        return false;
    }
    const float m = (c.y - a.y) / dx;
    if (m == 0) { // horizontal: B turns when it lies right or left of both ends
        if (!isBetweenOrEqual(b.x, a.x, c.x))
            return true;
        *distance = std::fabs(a.y - b.y);
        return false;
    }
    const float intercept = c.y - m * c.x;
    *distance = std::fabs(m * b.x - b.y + intercept) / std::sqrt(m * m + 1.0f);
    return false;
}

// Walks the inner points in[from] to in[to - 1] (each has a successor), appending what stays to
// `kept`, which already holds everything kept before in[from].
void walkInnerPoints(const std::vector<Point>& in, size_t from, size_t to, std::vector<Point>& kept,
                     bool& dropped)
{
    for (size_t i = from; i < to; ++i) {
        // Measured from the last point kept; when nothing was left out that is in[i - 1].
        const Point a = dropped ? kept.back() : in[i - 1];
        const Point b = in[i];
        float distance = 0;
        if (isTurningPoint(toFloat(a), toFloat(b), toFloat(in[i + 1]), &distance)) {
            kept.push_back(b);
            kept.push_back(b);
            dropped = false;
        } else if (distance < minimumDistance) {
            dropped = true;
        } else {
            kept.push_back(b);
            dropped = false;
        }
    }
}

// One pass from `in` into `out`, which is cleared first (its storage is reused across passes).
void runPass(const std::vector<Point>& in, std::vector<Point>& out)
{
    out.clear();
    const size_t n = in.size();
    if (n <= 2) {
        out.assign(in.begin(), in.end());
        return;
    }
    out.push_back(in[0]);
    bool dropped = false;
    walkInnerPoints(in, 1, n - 1, out, dropped);
    out.push_back(in[n - 1]);
}

// The later passes, after the first one has left `result`.
void runLaterPasses(size_t countBefore, std::vector<Point>& result, std::vector<Point>& scratch)
{
    for (int pass = 1; pass < maximumPasses && result.size() < countBefore; ++pass) {
        countBefore = result.size();
        runPass(result, scratch);
        std::swap(result, scratch);
    }
}

} // namespace

std::vector<Point> simplifyOnce(const std::vector<Point>& points)
{
    std::vector<Point> out;
    runPass(points, out);
    return out;
}

std::vector<Point> simplify(const std::vector<Point>& points)
{
    std::vector<Point> result;
    std::vector<Point> scratch;
    simplify(points, result, scratch);
    return result;
}

void simplify(const std::vector<Point>& points, std::vector<Point>& result,
              std::vector<Point>& scratch)
{
    runPass(points, result);
    runLaterPasses(points.size(), result, scratch);
}

void resumePass(const std::vector<Point>& points, ResumablePass& pass)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    if (pass.kept.empty())
        pass.kept.push_back(points[0]);
    // Every inner point but the last has its successor already, so appending a point later
    // changes nothing that was walked.
    if (n >= 2 && pass.nextInner < n - 1) {
        walkInnerPoints(points, pass.nextInner, n - 1, pass.kept, pass.dropped);
        pass.nextInner = n - 1;
    }
}

void simplify(const std::vector<Point>& points, ResumablePass& first, std::vector<Point>& result,
              std::vector<Point>& scratch)
{
    resumePass(points, first);
    if (points.size() <= 2) {
        result.assign(points.begin(), points.end());
    } else {
        result.assign(first.kept.begin(), first.kept.end());
        result.push_back(points.back());
    }
    runLaterPasses(points.size(), result, scratch);
}

} // namespace scrivlet::PenSimplifier
