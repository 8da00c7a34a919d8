#include "charts/PlotMap.h"

#include "charts/Axis.h"
#include "charts/AxisMapping.h"
#include "charts/RasterCellPainter.h"

#include <QPainter>

#include <cmath>

namespace Charts {

PlotMap::PlotMap(const QString& name, QObject* parent)
    : Plot(MAP, name, false, parent)
    , m_cells(*this)
{
}

PlotMap::~PlotMap() = default;

double PlotMap::minX() const
{
    return m_cells.extent().minX;
}

double PlotMap::maxX() const
{
    return m_cells.extent().maxX;
}

double PlotMap::minY() const
{
    return m_cells.extent().minY;
}

double PlotMap::maxY() const
{
    return m_cells.extent().maxY;
}

Range PlotMap::yRange(const Range&) const
{
    const RasterCells::Extent extent = m_cells.extent();
    return Range{extent.minY, extent.maxY, QString()};
}

Range PlotMap::drawnXRange() const
{
    const RasterCells::Extent e = m_cells.extent();
    // Without cells nothing is drawn beyond the bounds.
    if (e.columns == 0 || e.rows == 0)
        return Range{e.minX, e.maxX, QString()};
    const double half = std::abs(e.cellWidth) / 2;
    return Range{std::min(e.minX, e.maxX) - half, std::max(e.minX, e.maxX) + half, QString()};
}

Range PlotMap::drawnYRange(const Range&) const
{
    const RasterCells::Extent e = m_cells.extent();
    if (e.columns == 0 || e.rows == 0)
        return Range{e.minY, e.maxY, QString()};
    const double half = std::abs(e.cellHeight) / 2;
    return Range{std::min(e.minY, e.maxY) - half, std::max(e.minY, e.maxY) + half, QString()};
}

void PlotMap::setScale(double xScale, double yScale)
{
    m_cells.setScale(xScale, yScale);
}

double PlotMap::xScale() const
{
    return m_cells.xScale();
}

double PlotMap::yScale() const
{
    return m_cells.yScale();
}

void PlotMap::setRange(double xMin, double xMax, double yMin, double yMax)
{
    m_cells.setRange(xMin, xMax, yMin, yMax);
}

void PlotMap::setGridSize(qint64 nx, qint64 ny)
{
    m_cells.setGridSize(nx, ny);
}

bool PlotMap::setCell(qint64 column, qint64 row, const MapPoint& point)
{
    return m_cells.setCell(column, row, point);
}

std::size_t PlotMap::setCells(const qint64* columns, const qint64* rows, const MapPoint* points, std::size_t count)
{
    return m_cells.setCells(columns, rows, points, count);
}

std::size_t PlotMap::setCellValues(const qint64* columns, const qint64* rows, const double* values, const QRgb* colours,
                                   std::size_t count)
{
    return m_cells.setCellValues(columns, rows, values, colours, count);
}

void PlotMap::clearData()
{
    // The pixmap belongs to the GUI thread: the next paint empties it from the null image.
    m_cells.clear();
}

void PlotMap::setSmooth(bool smooth)
{
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    emit redrawRequest();
}

std::size_t PlotMap::recolor(const RasterCells::ColorFunction& colors)
{
    const std::size_t recolored = m_cells.recolor(colors);
    emit redrawRequest();
    return recolored;
}

int PlotMap::gridWidth() const
{
    return m_cells.gridWidth();
}

int PlotMap::gridHeight() const
{
    return m_cells.gridHeight();
}

QSizeF PlotMap::cellSize() const
{
    return m_cells.cellSize();
}

QPoint PlotMap::cellIndex(double x, double y) const
{
    return m_cells.cellIndex(x, y);
}

std::optional<MapPoint> PlotMap::definedCellAt(double x, double y) const
{
    return m_cells.definedCellAt(x, y);
}

bool PlotMap::contains(double x, double y) const
{
    return definedCellAt(x, y).has_value();
}

MapPoint PlotMap::cellAt(double x, double y) const
{
    return m_cells.cellAt(x, y);
}

void PlotMap::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Exports to SVG and PDF draw the cells themselves, so that they stay sharp in viewers.
    // They take a deep copy: a shared image would leave its reference count, and with it the
    // choice between writing in place and detaching, to two threads.
    const bool sharpCells = !m_smooth && RasterCellPainter::isVectorDevice(painter);
    QImage cells;
    RasterCells::Extent extent;
    const bool dirty = takeDirty();
    m_cells.withImage([&](const QImage& image, const RasterCells::Extent& current) {
        if (dirty)
            m_pixmap = QPixmap::fromImage(image);
        if (sharpCells)
            cells = image.copy();
        extent = current;
    });
    if (m_pixmap.isNull() || !xAxis() || !yAxis())
        return;
    const AxisMapping x(*xAxis());
    const AxisMapping y(*yAxis());
    // A zero-width axis has no pixel mapping at all.
    if (!x.isUsable() || !y.isUsable())
        return;

    // The half cells are added in pixels: at coordinates beyond 2^53 a half cell in data units
    // is lost when added to the coordinate, and the raster would have no width.
    double left = x.toPixel(extent.minX) - extent.cellWidth / 2 * x.scale();
    double right = x.toPixel(extent.maxX) + extent.cellWidth / 2 * x.scale();
    double lower = y.toPixel(extent.minY) - extent.cellHeight / 2 * y.scale();
    double upper = y.toPixel(extent.maxY) + extent.cellHeight / 2 * y.scale();
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(lower) || !std::isfinite(upper))
        return;
    double width = std::abs(right - left);
    double height = std::abs(upper - lower);
    // The raster covers at least a pixel each way, however far out the view: one a billionth
    // of a pixel wide would not be drawn at all. It grows about its middle.
    if (width < 1.0) {
        const double grow = (1.0 - width) / 2 * (left <= right ? 1 : -1);
        left -= grow;
        right += grow;
        width = 1.0;
    }
    if (height < 1.0) {
        const double grow = (1.0 - height) / 2 * (lower <= upper ? 1 : -1);
        lower -= grow;
        upper += grow;
        height = 1.0;
    }

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smooth);
    // The y axis normally grows upwards: mirror so that image row 0 (the minimum y) lands at
    // the bottom. A reversed axis needs no mirror, and likewise for x.
    if (lower > upper) {
        painter->translate(0, lower);
        painter->scale(1, -1);
        painter->translate(0, -lower);
    }
    if (left > right) {
        painter->translate(left, 0);
        painter->scale(-1, 1);
        painter->translate(-left, 0);
    }
    if (sharpCells) {
        // Exact edges: a vector viewer's zoom would show any rounding.
        RasterCellPainter::paint(painter, cells, QRectF(left, lower, width, height));
        painter->restore();
        return;
    }
    // Truncated in floating point: a deep zoom puts the edges beyond the range of int.
    const QRectF target(std::trunc(left), std::trunc(lower), std::trunc(width), std::trunc(height));
    painter->drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
    painter->restore();
}

} // namespace Charts
