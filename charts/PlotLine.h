#pragma once

#include "charts/ColumnReduction.h"
#include "charts/Plot.h"

#include <QPen>
#include <QPointF>
#include <QVector>

#include <vector>

namespace Charts {

// A polyline through a long series. It draws a per-pixel-column reduction of the points that it
// rebuilds only when the scale changes or the view leaves the prepared stretch, so panning a
// long series costs no more than drawing a few thousand lines.
class PlotLine : public Plot
{
    Q_OBJECT
public:
    explicit PlotLine(const QString& name = QString(), QObject* parent = nullptr);

    // Points whose x or y is not finite are left out (they cannot be drawn), and the rest are
    // sorted by x if they are not already, since the reduction walks them in x order. An empty
    // series keeps the bounds as they were.
    void setData(const QVector<QPointF>& points);
    const std::vector<QPointF>& points() const { return m_points; }

    // The y extent of the points with x in the range (its ends taken in either order); the empty
    // extent of a plot without data when no point lies there.
    Range yRange(const Range& xRange) const override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QPen pen() const { return m_pen; }
    void setPen(const QPen& pen);

    // The cached reduction: line pairs in pixels relative to the pixel of the data origin.
    const std::vector<QPointF>& segments() const { return m_segments; }
    // The data x range whose points the segment list was built from.
    double preparedLow() const { return m_preparedLow; }
    double preparedHigh() const { return m_preparedHigh; }

public slots:
    void clearData() override;

private:
    bool needsRebuild(double xScale, double yScale, double visibleLow, double visibleHigh) const;

    QPen m_pen;
    std::vector<QPointF> m_points;                // ascending x
    std::vector<ColumnReduction::Block> m_blocks; // summaries of m_points, made with the data
    std::vector<QPointF> m_segments;
    // Pixels per data unit at which the segment list was built (0 before the first build).
    double m_xScale = 0.0;
    double m_yScale = 0.0;
    double m_preparedLow = 0.0;
    double m_preparedHigh = 0.0;
    bool m_clippedLow = false;
    bool m_clippedHigh = false;
};

} // namespace Charts
