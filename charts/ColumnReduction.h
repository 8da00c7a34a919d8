#pragma once

#include <QPointF>

#include <cstddef>
#include <vector>

namespace Charts {

// Reduces a long series, sorted by x, to at most one vertical stroke per pixel column plus the
// joins between neighbouring columns, so that drawing it costs in proportion to the pixel
// columns of the stretch kept, not to the number of points.
class ColumnReduction
{
public:
    // The extremes of a fixed run of consecutive points. A column that holds whole blocks takes
    // their extremes instead of reading every point, which keeps a rebuild over millions of
    // points from being bound by memory bandwidth.
    struct Block
    {
        double firstX;
        double lastX;
        QPointF lowest;   // smallest y, the first one on ties
        QPointF highest;  // largest y, the first one on ties
        bool lowestFirst; // the lowest point comes before the highest one
    };
    static constexpr std::size_t BlockSize = 64;
    // Block i summarises points [i * BlockSize, (i + 1) * BlockSize); a short tail gets none.
    static std::vector<Block> makeBlocks(const std::vector<QPointF>& points);

    // xScale and yScale are pixels per data unit; xOrigin is the pixel column of data x 0, so
    // the column of x is x * xScale + xOrigin rounded half away from zero.
    ColumnReduction(double xScale, double yScale, double xOrigin);

    // Rebuilds the segment list from the points whose x lies within [low, high] (the stretch).
    // Segments are pairs of points, each pair one line, in pixels relative to the pixel of the
    // data origin: (x * xScale, y * yScale). A line that leaves the stretch is cut at its edge,
    // so lines crossing the stretch between two far-apart points are still drawn. The blocks,
    // if given, must be makeBlocks() of these points; the result is the same without them.
    void reduce(const std::vector<QPointF>& points, double low, double high,
                const std::vector<Block>* blocks = nullptr);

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
    void add(const QPointF& point);
    // add() for each point of [first, end), whose pixel columns are known to fit a long long:
    // the loop that carries the whole cost of a rebuild, kept free of calls and clamping.
    void addRun(const std::vector<QPointF>& points, std::size_t first, std::size_t end,
                const std::vector<Block>* blocks);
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
