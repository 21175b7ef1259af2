// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/drawing/graphics/RoundStrokePath.h"

#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace scrivlet {

namespace {

// Curves are cut into lines that stray at most this far, in pixels, from the curve.
constexpr double flatness = 0.05;
// No curve is cut into more lines than this, whatever its size.
constexpr int maxCurveLines = 4096;
// Nor a stroke into more than this near the layer (90 MB of them): past it, a path out of any
// proportion to its layer, it is left to Qt.
constexpr size_t maxSegments = size_t(1) << 21;

// Flattens `path`, mapped by `toLayer`, into segments. Subpaths lie `gap` apart along the path,
// so no two of them ever count as one smooth edge. False when a point is not finite.
class Flattener {
public:
    // `reachable`: the part of the plane whose lines can touch the layer.
    Flattener(std::vector<StrokeSegment>& out, float gap, const QRectF& reachable)
        : m_out(out), m_gap(gap), m_reachable(reachable)
    {
    }

    bool run(const QPainterPath& path, const QTransform& toLayer)
    {
        const int count = path.elementCount();
        for (int i = 0; i < count; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPointF p = toLayer.map(QPointF(e.x, e.y));
            if (!finite(p))
                return false;
            if (e.type == QPainterPath::MoveToElement) {
                if (m_started)
                    m_arc += double(m_gap);
                m_started = true;
                m_last = p;
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < count) {
                const QPointF c2 = toLayer.map(QPointF(path.elementAt(i + 1)));
                const QPointF end = toLayer.map(QPointF(path.elementAt(i + 2)));
                if (!finite(c2) || !finite(end))
                    return false;
                addCurve(p, c2, end);
                i += 2;
            } else {
                addLine(p);
            }
            if (m_out.size() > maxSegments)
                return false;
        }
        return true;
    }

private:
    static bool finite(QPointF p)
    {
        // Far beyond any layer, and so never a useful coordinate; also keeps floats exact enough.
        constexpr double far = 1e7;
        return std::abs(p.x()) < far && std::abs(p.y()) < far;
    }

    // Whether anything within the box of these points can touch the layer.
    bool reaches(std::initializer_list<QPointF> points) const
    {
        double left = std::numeric_limits<double>::max();
        double right = std::numeric_limits<double>::lowest();
        double top = left;
        double bottom = right;
        for (const QPointF& p : points) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        return right >= m_reachable.left() && left <= m_reachable.right() &&
               bottom >= m_reachable.top() && top <= m_reachable.bottom();
    }

    void addLine(QPointF to)
    {
        const QPointF from = m_last;
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        // A line that cannot touch the layer only moves along the path.
        if (!reaches({from, to})) {
            m_arc += length;
            m_last = to;
            return;
        }
        StrokeSegment s{};
        s.ax = float(from.x());
        s.ay = float(from.y());
        s.ex = float(to.x() - from.x());
        s.ey = float(to.y() - from.y());
        const float squared = s.ex * s.ex + s.ey * s.ey;
        s.inverseSquaredLength = squared > 0 ? 1 / squared : 0;
        s.arc = float(m_arc);
        s.length = float(length);
        s.minX = float(std::min(from.x(), to.x()));
        s.maxX = float(std::max(from.x(), to.x()));
        s.minY = float(std::min(from.y(), to.y()));
        s.maxY = float(std::max(from.y(), to.y()));
        m_out.push_back(s);
        m_arc += length;
        m_last = to;
    }

    void addCurve(QPointF c1, QPointF c2, QPointF end)
    {
        const QPointF start = m_last;
        // A curve lies within the box of its control points: one that cannot touch the layer
        // needs no cutting up.
        if (!reaches({start, c1, c2, end})) {
            addLine(end);
            return;
        }
        // Lines through n + 1 points of a cubic stray from it by at most 3/4 of its largest
        // second difference over n squared.
        const QPointF d1 = start - 2 * c1 + c2;
        const QPointF d2 = c1 - 2 * c2 + end;
        const double bend = std::max(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
        const int n =
            std::clamp(int(std::ceil(std::sqrt(0.75 * bend / flatness))), 1, maxCurveLines);
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / n;
            const double u = 1 - t;
            const double w0 = u * u * u;
            const double w1 = 3 * u * u * t;
            const double w2 = 3 * u * t * t;
            const double w3 = t * t * t;
            addLine(k == n ? end : start * w0 + c1 * w1 + c2 * w2 + end * w3);
        }
    }

    std::vector<StrokeSegment>& m_out;
    float m_gap;
    QRectF m_reachable;
    double m_arc = 0;
    QPointF m_last;
    bool m_started = false;
};

} // namespace

bool flattenStrokePath(const QPainterPath& path, const QTransform& toLayer, float gap,
                       const QRectF& reachable, std::vector<StrokeSegment>& out)
{
    return Flattener(out, gap, reachable).run(path, toLayer);
}

} // namespace scrivlet
