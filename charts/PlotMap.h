#pragma once

#include "charts/Dirtyable.h"
#include "charts/MapPoint.h"
#include "charts/Plot.h"
#include "charts/RasterCells.h"

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QSizeF>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Charts {

// The raster layer: a grid of cells, each a MapPoint, drawn as an image of one pixel per cell
// stretched over the cells' extent in axis units, optionally with bilinear smoothing.
//
// The cells live in a RasterCells store, which holds them apart from this item: the item paints
// and answers the chart, the store keeps values, colours and the lock.
//
// Threads: the mapping computation writes (clearData, setScale, setRange, setGridSize, setCell,
// setCells) from a pool thread while the GUI thread paints and asks bounds, definedCellAt,
// contains, cellAt and cellSize. Everything both sides touch is guarded by the store's lock; the
// pixmap is the GUI thread's own, remade from the image whenever the dirty flag says the pixels
// changed, so a paint during a computation shows the cells written so far.
class PlotMap : public Plot, public Dirtyable
{
    Q_OBJECT
public:
    explicit PlotMap(const QString& name = QString(), QObject* parent = nullptr);
    ~PlotMap() override;

    // The unscaled range times the scales.
    double minX() const override;
    double maxX() const override;
    double minY() const override;
    double maxY() const override;
    // The whole y extent, whatever the x range.
    Range yRange(const Range& xRange) const override;
    // The cells' outer edges: the centres' extent widened by half a cell on each side.
    Range drawnXRange() const override;
    Range drawnYRange(const Range& xRange) const override;

    // GUI thread only.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Display scale factors from grid units to axis units.
    void setScale(double xScale, double yScale);
    double xScale() const;
    double yScale() const;
    // The unscaled extent of the cell centres; setCell refuses points outside it.
    void setRange(double xMin, double xMax, double yMin, double yMax);
    // Resizes to nx columns (along x) by ny rows (along y), keeping the cells and pixels that
    // still fit; new cells are undefined and transparent. Throws std::length_error for a negative
    // count, a count beyond an image's reach or a size whose byte count would wrap, and
    // std::bad_alloc when the memory is not there; the plot is unchanged in both cases.
    void setGridSize(qint64 nx, qint64 ny);
    // Stores the point at [column][row] and paints its pixel, overwriting what was there. Refused
    // (false, nothing changed) unless the point's x and y lie within the unscaled range and the
    // cell exists. A point with an invalid colour leaves its pixel transparent.
    bool setCell(qint64 column, qint64 row, const MapPoint& point);
    // setCell for count elements in order under one lock; returns how many were accepted.
    std::size_t setCells(const qint64* columns, const qint64* rows, const MapPoint* points, std::size_t count);
    // setCells for points that sit at their cell's own position (x = range minimum x + column,
    // y likewise), given by value and colour only; a colour of 0 (transparent black) stands for
    // an invalid QColor. Element i is the point (minimum x + columns[i], minimum y + rows[i],
    // values[i], colours[i]) and follows setCell's rules.
    std::size_t setCellValues(const qint64* columns, const qint64* rows, const double* values, const QRgb* colours,
                              std::size_t count);

    int gridWidth() const;
    int gridHeight() const;
    bool smooth() const { return m_smooth; }

    // All in axis (scaled) units. A grid of one column or row gets cells one grid unit times
    // the scale wide or high; an empty grid has the invalid size.
    QSizeF cellSize() const;
    // The cell whose area holds (x, y); may lie outside the grid. Indices that do not fit an int
    // are clamped, and NaN gives INT_MIN.
    QPoint cellIndex(double x, double y) const;
    // The point of the cell whose area holds (x, y), if that cell holds one. A single query for
    // readers that may race a computation: contains() and then cellAt() can see a cell cleared
    // in between.
    std::optional<MapPoint> definedCellAt(double x, double y) const;
    // The store of the cells: values, colours, the lock. Recolouring goes through it.
    RasterCells& cells() { return m_cells; }
    const RasterCells& cells() const { return m_cells; }
    // Repaints every defined cell in the colour of its value, without recomputing the map.
    std::size_t recolor(const RasterCells::ColorFunction& colors);
    // Whether (x, y) lies on a cell that holds a point.
    bool contains(double x, double y) const;
    // The point of the cell holding (x, y), or an undefined point off the grid.
    MapPoint cellAt(double x, double y) const;

public slots:
    void clearData() override;
    // GUI thread only.
    void setSmooth(bool smooth);

private:
    QPixmap m_pixmap;      // GUI thread only
    RasterCells m_cells;   // the values and colours the pixmap is made from
    bool m_smooth = false; // GUI thread only
};

} // namespace Charts
