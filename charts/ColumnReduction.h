#pragma once

#include <QPointF>

#include <vector>

namespace Charts {

// Reduces a long series, sorted by x, to at most one vertical stroke per pixel column plus the
// joins between neighbouring columns, so that drawing it costs in proportion to the pixel
// columns of the stretch kept, not to the number of points.
class ColumnReduction
{
public:
    // xScale and yScale are pixels per data unit; xOrigin is the pixel column of data x 0, so
    // the column of x is x * xScale + xOrigin rounded half away from zero.
    ColumnReduction(double xScale, double yScale, double xOrigin);

    // Rebuilds the segment list from the points whose x lies within [low, high] (the stretch).
    // Segments are pairs of points, each pair one line, in pixels relative to the pixel of the
    // data origin: (x * xScale, y * yScale). A line that leaves the stretch is cut at its edge,
    // so lines crossing the stretch between two far-apart points are still drawn.
    void reduce(const std::vector<QPointF>& points, double low, double high);

    const std::vector<QPointF>& segments() const { return m_segments; }
    std::vector<QPointF>& segments() { return m_segments; }
    // Whether points below (above) the stretch were left out; only then can a pan past that
    // edge uncover data that the segment list lacks.
    bool clippedLow() const { return m_clippedLow; }
    bool clippedHigh() const { return m_clippedHigh; }

private:
    struct Column
    {
        long long index;
        QPointF lowest;
        QPointF highest;
        bool lowestFirst; // the lowest point comes before the highest one in x order
    };

    long long columnOf(double x) const;
    void start(const QPointF& point);
    void add(const QPointF& point);
    void flush();
    QPointF toPixels(const QPointF& point) const;

    double m_xScale;
    double m_yScale;
    double m_xOrigin;
    std::vector<QPointF> m_segments;
    Column m_column{};
    bool m_started = false;
    bool m_clippedLow = false;
    bool m_clippedHigh = false;
};

} // namespace Charts
