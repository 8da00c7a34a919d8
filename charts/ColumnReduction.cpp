#include "charts/ColumnReduction.h"

#include <algorithm>
#include <cmath>

namespace Charts {

namespace {

// Far beyond any viewport, yet exactly convertible to long long.
constexpr double ColumnLimit = 1e15;

// The point of the line a-b at x (a.x < x <= b.x or a.x <= x < b.x).
QPointF pointAt(const QPointF& a, const QPointF& b, double x)
{
    const double t = (x - a.x()) / (b.x() - a.x());
    return QPointF(x, a.y() + t * (b.y() - a.y()));
}

} // namespace

ColumnReduction::ColumnReduction(double xScale, double yScale, double xOrigin)
    : m_xScale(xScale)
    , m_yScale(yScale)
    , m_xOrigin(xOrigin)
{
}

long long ColumnReduction::columnOf(double x) const
{
    const double pixel = std::clamp(x * m_xScale + m_xOrigin, -ColumnLimit, ColumnLimit);
    // Halves round away from zero.
    return pixel >= 0.0 ? static_cast<long long>(pixel + 0.5)
                        : -static_cast<long long>(-pixel + 0.5);
}

QPointF ColumnReduction::toPixels(const QPointF& point) const
{
    return QPointF(point.x() * m_xScale, point.y() * m_yScale);
}

void ColumnReduction::start(const QPointF& point)
{
    m_column = Column{columnOf(point.x()), point, point, true};
    m_started = true;
}

void ColumnReduction::add(const QPointF& point)
{
    if (!m_started) {
        start(point);
        return;
    }
    const long long column = columnOf(point.x());
    if (column != m_column.index) {
        flush();
        start(point);
        return;
    }
    // The first point found wins ties.
    if (point.y() < m_column.lowest.y()) {
        m_column.lowest = point;
        m_column.lowestFirst = false;
    } else if (point.y() > m_column.highest.y()) {
        m_column.highest = point;
        m_column.lowestFirst = true;
    }
}

// A column becomes its stroke, earlier extreme first. The segment list is a polyline written as
// line pairs: the join from the previous column ends at this column's first extreme.
void ColumnReduction::flush()
{
    const QPointF first = toPixels(m_column.lowestFirst ? m_column.lowest : m_column.highest);
    const QPointF second = toPixels(m_column.lowestFirst ? m_column.highest : m_column.lowest);
    if (!m_segments.empty())
        m_segments.push_back(first); // ends the join from the previous column
    m_segments.push_back(first);
    m_segments.push_back(second);
    m_segments.push_back(second); // starts the join to the next column
}

void ColumnReduction::reduce(const std::vector<QPointF>& points, double low, double high)
{
    m_segments.clear();
    m_started = false;
    m_clippedLow = false;
    m_clippedHigh = false;
    if (points.empty())
        return;

    const auto byX = [](const QPointF& p, double x) { return p.x() < x; };
    const auto first = std::lower_bound(points.begin(), points.end(), low, byX);
    const auto end = std::upper_bound(points.begin(), points.end(), high,
                                      [](double x, const QPointF& p) { return x < p.x(); });

    if (first < end) {
        if (first != points.begin()) {
            add(pointAt(*(first - 1), *first, low));
            m_clippedLow = true;
        }
        for (auto it = first; it != end; ++it)
            add(*it);
        if (end != points.end()) {
            add(pointAt(*(end - 1), *end, high));
            m_clippedHigh = true;
        }
    } else if (end == points.begin()) {
        // Everything lies above the stretch: keep the first point only.
        add(points.front());
        m_clippedHigh = points.size() > 1;
    } else if (first == points.end()) {
        // Everything lies below the stretch: keep the last point only.
        add(points.back());
        m_clippedLow = points.size() > 1;
    } else {
        // One line crosses the whole stretch.
        add(pointAt(*(first - 1), *first, low));
        add(pointAt(*(first - 1), *first, high));
        m_clippedLow = true;
        m_clippedHigh = true;
    }
    flush();
    // The last flush left a join open; it has nowhere to go.
    m_segments.pop_back();
}

} // namespace Charts
