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

// Halves round away from zero; the pixel must lie within ColumnLimit.
inline long long roundedColumn(double pixel)
{
    return pixel >= 0.0 ? static_cast<long long>(pixel + 0.5) : -static_cast<long long>(-pixel + 0.5);
}

} // namespace

std::vector<ColumnReduction::Block> ColumnReduction::makeBlocks(const std::vector<QPointF>& points)
{
    std::vector<Block> blocks(points.size() / BlockSize);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const QPointF* first = points.data() + b * BlockSize;
        Block block{first->x(), first[BlockSize - 1].x(), *first, *first, true};
        for (std::size_t i = 1; i < BlockSize; ++i) {
            if (first[i].y() < block.lowest.y()) {
                block.lowest = first[i];
                block.lowestFirst = false;
            } else if (first[i].y() > block.highest.y()) {
                block.highest = first[i];
                block.lowestFirst = true;
            }
        }
        blocks[b] = block;
    }
    return blocks;
}

ColumnReduction::ColumnReduction(double xScale, double yScale, double xOrigin)
    : m_xScale(xScale)
    , m_yScale(yScale)
    , m_xOrigin(xOrigin)
{
}

long long ColumnReduction::columnOf(double x) const
{
    return roundedColumn(std::clamp(x * m_xScale + m_xOrigin, -ColumnLimit, ColumnLimit));
}

QPointF ColumnReduction::toPixels(const QPointF& point) const
{
    return QPointF(point.x() * m_xScale, point.y() * m_yScale);
}

void ColumnReduction::add(const QPointF& point)
{
    const long long column = columnOf(point.x());
    if (!m_started || column != m_column.index) {
        if (m_started)
            flush();
        m_column = Column{column, point, point, true};
        m_started = true;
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

void ColumnReduction::addRun(const std::vector<QPointF>& points, std::size_t first, std::size_t end,
                             const std::vector<Block>* blocks)
{
    if (first == end)
        return;
    if (!m_started)
        add(points[first++]);
    const double xScale = m_xScale;
    const double xOrigin = m_xOrigin;
    const QPointF* data = points.data();
    Column column = m_column;
    std::size_t i = first;
    while (i < end) {
        // A whole block inside one column stands for its 64 points.
        if (blocks && i % BlockSize == 0 && i + BlockSize <= end) {
            const Block& block = (*blocks)[i / BlockSize];
            const long long index = roundedColumn(block.firstX * xScale + xOrigin);
            if (index == roundedColumn(block.lastX * xScale + xOrigin)) {
                if (index != column.index) {
                    m_column = column;
                    flush();
                    column = Column{index, block.lowest, block.highest, block.lowestFirst};
                } else {
                    const bool lower = block.lowest.y() < column.lowest.y();
                    const bool higher = block.highest.y() > column.highest.y();
                    if (lower)
                        column.lowest = block.lowest;
                    if (higher)
                        column.highest = block.highest;
                    // Extremes taken from this block come after those kept from before it.
                    if (lower && higher)
                        column.lowestFirst = block.lowestFirst;
                    else if (lower || higher)
                        column.lowestFirst = higher;
                }
                i += BlockSize;
                continue;
            }
        }
        const QPointF& point = data[i++];
        const long long index = roundedColumn(point.x() * xScale + xOrigin);
        if (index != column.index) {
            m_column = column;
            flush();
            column = Column{index, point, point, true};
            continue;
        }
        const double y = point.y();
        if (y < column.lowest.y()) {
            column.lowest = point;
            column.lowestFirst = false;
        } else if (y > column.highest.y()) {
            column.highest = point;
            column.lowestFirst = true;
        }
    }
    m_column = column;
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

void ColumnReduction::reduce(const std::vector<QPointF>& points, double low, double high,
                             const std::vector<Block>* blocks)
{
    m_segments.clear();
    m_started = false;
    m_clippedLow = false;
    m_clippedHigh = false;
    if (points.empty())
        return;

    const auto first = std::lower_bound(points.begin(), points.end(), low,
                                        [](const QPointF& p, double x) { return p.x() < x; });
    const auto end = std::upper_bound(points.begin(), points.end(), high,
                                      [](double x, const QPointF& p) { return x < p.x(); });

    if (first < end) {
        if (first != points.begin()) {
            add(pointAt(*(first - 1), *first, low));
            m_clippedLow = true;
        }
        // Monotonic: when both ends of the kept run have columns within the limit, all do.
        const double firstPixel = first->x() * m_xScale + m_xOrigin;
        const double lastPixel = (end - 1)->x() * m_xScale + m_xOrigin;
        if (std::abs(firstPixel) < ColumnLimit && std::abs(lastPixel) < ColumnLimit) {
            addRun(points, std::size_t(first - points.begin()), std::size_t(end - points.begin()), blocks);
        } else {
            for (auto it = first; it != end; ++it)
                add(*it);
        }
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
