#include "charts/PlotLine.h"

#include "charts/Axis.h"
#include "charts/AxisMapping.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Charts {

namespace {

// Scales closer than this fraction count as unchanged: the cached reduction still looks right.
constexpr double ScaleTolerance = 0.000618;

// Compared by magnitude: y scales are negative (pixels grow downwards), and a signed
// tolerance would call every pair of them different and rebuild at each paint.
bool sameScale(double a, double b)
{
    return std::abs(a - b) < std::min(std::abs(a), std::abs(b)) * ScaleTolerance;
}

bool isFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

PlotLine::PlotLine(const QString& name, QObject* parent)
    : Plot(LINE, name, true, parent)
    , m_pen(QColor(0, 0, 0, 255), 2)
{
    m_pen.setCosmetic(true);
    connect(this, &Plot::colorChanged, this, [this](const QColor& color) { m_pen.setColor(color); });
}

void PlotLine::setPen(const QPen& pen)
{
    m_pen = pen;
    emit redrawRequest();
}

void PlotLine::setData(const QVector<QPointF>& points)
{
    m_segments.clear();
    std::vector<QPointF> kept;
    kept.reserve(static_cast<std::size_t>(points.size()));
    std::copy_if(points.begin(), points.end(), std::back_inserter(kept), isFinite);
    const auto byX = [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); };
    if (!std::is_sorted(kept.begin(), kept.end(), byX))
        std::stable_sort(kept.begin(), kept.end(), byX);
    m_points = std::move(kept);
    m_blocks = ColumnReduction::makeBlocks(m_points);
    if (m_points.empty())
        return;

    const auto [lowY, highY] = std::minmax_element(m_points.begin(), m_points.end(),
                                                   [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
    setBounds(m_points.front().x(), m_points.back().x(), lowY->y(), highY->y());
}

void PlotLine::clearData()
{
    m_points.clear();
    m_points.shrink_to_fit();
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_segments.clear();
}

Range PlotLine::yRange(const Range& xRange) const
{
    const double low = std::min(xRange.minimum, xRange.maximum);
    const double high = std::max(xRange.minimum, xRange.maximum);
    const auto first = std::lower_bound(m_points.begin(), m_points.end(), low,
                                        [](const QPointF& p, double x) { return p.x() < x; });
    Range extent{std::numeric_limits<double>::max(), std::numeric_limits<double>::min(), QString()};
    bool found = false;
    for (auto it = first; it != m_points.end() && it->x() <= high; ++it) {
        if (!found) {
            extent.minimum = it->y();
            extent.maximum = it->y();
            found = true;
        }
        extent.minimum = std::min(extent.minimum, it->y());
        extent.maximum = std::max(extent.maximum, it->y());
    }
    return extent;
}

bool PlotLine::needsRebuild(double xScale, double yScale, double visibleLow, double visibleHigh) const
{
    if (m_segments.empty())
        return true;
    if (!sameScale(xScale, m_xScale) || !sameScale(yScale, m_yScale))
        return true;
    // At the same scales the segments only move with the view; they fall short only when the
    // view reaches past an edge of the prepared stretch beyond which points were left out.
    return (m_clippedLow && visibleLow < m_preparedLow) || (m_clippedHigh && visibleHigh > m_preparedHigh);
}

void PlotLine::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_points.empty() || !xAxis() || !yAxis())
        return;
    const AxisMapping x(*xAxis());
    const AxisMapping y(*yAxis());
    if (!x.isUsable() || !y.isUsable())
        return;

    const QPointF origin(x.toPixel(0.0), y.toPixel(0.0));
    // Data far from 0 at a deep zoom puts the origin's pixel beyond the range of double.
    if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;

    const double xScale = x.scale();
    const double yScale = y.scale();
    const double visibleLow = std::min(x.minimum(), x.maximum());
    const double visibleHigh = std::max(x.minimum(), x.maximum());
    if (needsRebuild(xScale, yScale, visibleLow, visibleHigh)) {
        // The stretch is the visible range widened by its own width on each side, so pans of
        // up to a view width need no rebuild.
        const double width = visibleHigh - visibleLow;
        const double low = visibleLow - width;
        const double high = visibleHigh + width;
        ColumnReduction reduction(xScale, yScale, origin.x());
        reduction.reduce(m_points, low, high, &m_blocks);
        m_segments = std::move(reduction.segments());
        m_preparedLow = low;
        m_preparedHigh = high;
        m_clippedLow = reduction.clippedLow();
        m_clippedHigh = reduction.clippedHigh();
        m_xScale = xScale;
        m_yScale = yScale;
    }

    painter->save();
    painter->setPen(m_pen);
    painter->translate(origin);
    painter->drawLines(m_segments.data(), static_cast<int>(m_segments.size() / 2));
    painter->restore();
}

} // namespace Charts
