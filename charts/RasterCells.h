#pragma once

#include "charts/MapPoint.h"

#include <QImage>
#include <QPoint>
#include <QSizeF>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

class Dirtyable;

namespace Charts {

// The cells of a raster, kept apart from the item that paints them: each cell's value, its
// colour as one RGBA pixel, the grid's size, unscaled range and scales, and the lock that guards
// them all. Because the values stay beside the colours, a new colour map or range repaints the
// pixels from the values (recolor) without the mapping being computed again.
//
// Threads: the mapping writes from a pool thread while the GUI thread paints and asks; every
// member takes the lock. After each change the painted item's dirty flag is set.
class RasterCells
{
public:
    // The geometry in axis (scaled) units, one consistent copy.
    struct Extent
    {
        double minX;
        double maxX;
        double minY;
        double maxY;
        double cellWidth;
        double cellHeight;
        int columns;
        int rows;
    };

    // colors(values, count, out) writes the RGBA colour (QRgb, 0 for none) of each value.
    using ColorFunction = std::function<void(const double* values, std::size_t count, QRgb* out)>;

    // painted: the flag of the item that paints these cells; not owned, must outlive the store.
    explicit RasterCells(Dirtyable& painted);
    ~RasterCells();

    RasterCells(const RasterCells&) = delete;
    RasterCells& operator=(const RasterCells&) = delete;

    void setScale(double xScale, double yScale);
    double xScale() const;
    double yScale() const;
    void setRange(double xMin, double xMax, double yMin, double yMax);
    // The unscaled range: x minimum, x maximum, y minimum, y maximum.
    void range(double& xMin, double& xMax, double& yMin, double& yMax) const;
    // Throws std::length_error or std::bad_alloc and keeps the cells when the size cannot be had.
    void setGridSize(qint64 nx, qint64 ny);
    bool setCell(qint64 column, qint64 row, const MapPoint& point);
    std::size_t setCells(const qint64* columns, const qint64* rows, const MapPoint* points, std::size_t count);
    std::size_t setCellValues(const qint64* columns, const qint64* rows, const double* values, const QRgb* colours,
                              std::size_t count);
    void clear();

    int gridWidth() const;
    int gridHeight() const;
    Extent extent() const;
    QSizeF cellSize() const;
    QPoint cellIndex(double x, double y) const;
    static QPoint cellIndexIn(const Extent& extent, double x, double y);
    std::optional<MapPoint> definedCellAt(double x, double y) const;
    MapPoint cellAt(double x, double y) const;

    // Gives every cell that holds a point the colour of its value (a NaN value included), in one
    // pass under the lock; cells without a point stay transparent. Returns the cells recoloured.
    std::size_t recolor(const ColorFunction& colors);
    // The values of the cells that hold a point, in row-major order.
    std::vector<double> values() const;

    // A copy of the pixels (a deep one, so the painter never shares the buffer the writer uses),
    // and the extent taken under the same lock.
    QImage image(Extent* extent = nullptr) const;
    // Calls f(image, extent) under the lock, for readers that must not copy.
    void withImage(const std::function<void(const QImage&, const Extent&)>& f) const;

private:
    // What a cell holds. A placed cell keeps only its value: its x and y are its position and
    // its colour is its pixel, so a cell costs 8 + 1 bytes beside the pixel instead of a
    // 40-byte MapPoint. A point that cannot be rebuilt that way is kept whole.
    enum CellState : quint8 {
        Empty = 0,            // no point: cellAt gives an undefined one
        Placed = 1,           // the point at the cell's position, coloured as the pixel
        PlacedColourless = 2, // likewise with an invalid colour (a transparent pixel)
        Kept = 3              // the point as it came, in m_keptCells
    };
    Extent extentLocked() const;
    bool storeCellLocked(qint64 column, qint64 row, const MapPoint& point, uchar* bits, qsizetype bytesPerLine);
    bool isPlaceable(qint64 column, qint64 row, const MapPoint& point) const;
    MapPoint pointLocked(std::size_t index, int column, int row) const;
    void keepPlacedCellsLocked();

    Dirtyable& m_painted;

    // A standard mutex rather than QMutex: its locking is visible to ThreadSanitizer.
    mutable std::mutex m_mutex; // guards everything below
    QImage m_image;             // Format_RGBA8888, pixel (column, row) is cell (column, row)
    // Row-major, like the image: cell (column, row) at row * m_columns + column. Values are only
    // meaningful where the state says Placed or PlacedColourless.
    std::unique_ptr<double[]> m_values;
    std::vector<CellState> m_states;
    std::unordered_map<std::size_t, MapPoint> m_keptCells; // the cells in state Kept
    int m_columns = 0;
    int m_rows = 0;
    double m_xMin;
    double m_yMin;
    double m_xMax;
    double m_yMax;
    double m_xScale = 1.0;
    double m_yScale = 1.0;
};

} // namespace Charts
