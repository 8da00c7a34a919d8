#include "charts/PlotMap.h"

#include "charts/Axis.h"
#include "charts/RasterCellPainter.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace Charts {

namespace {

constexpr int BytesPerPixel = 4; // RGBA8888: r, g, b, a

int toIndex(double floored)
{
    if (!(floored >= INT_MIN)) // NaN too
        return INT_MIN;
    if (floored >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(floored);
}

// Grid units per cell along one direction: the span between the first and last centre shared
// out over the gaps. One column (or row) has no gap, and a span that does not match the count
// has no usable one; both get one grid unit so the raster still has an area.
double unitsPerCell(double minimum, double maximum, int count)
{
    if (count > 1) {
        const double units = (maximum - minimum) / (count - 1);
        if (std::isfinite(units) && units != 0.0)
            return units;
    }
    return 1.0;
}

// Viewport coordinate of a value along an axis; the axis's range must be usable.
double toPixelX(const Axis& axis, double value)
{
    return (value - axis.minimum()) / (axis.maximum() - axis.minimum())
               * (axis.p2().x() - axis.p1().x())
           + axis.p1().x();
}

double toPixelY(const Axis& axis, double value)
{
    return (value - axis.minimum()) / (axis.maximum() - axis.minimum())
               * (axis.p2().y() - axis.p1().y())
           + axis.p1().y();
}

} // namespace

PlotMap::PlotMap(const QString& name, QObject* parent)
    : Plot(MAP, name, false, parent)
    , m_xMin(Plot::minX())
    , m_yMin(Plot::minY())
    , m_xMax(Plot::maxX())
    , m_yMax(Plot::maxY())
{
}

PlotMap::~PlotMap() = default;

double PlotMap::minX() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_xScale * m_xMin;
}

double PlotMap::maxX() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_xScale * m_xMax;
}

double PlotMap::minY() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yScale * m_yMin;
}

double PlotMap::maxY() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yScale * m_yMax;
}

Range PlotMap::yRange(const Range&) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return Range{m_yScale * m_yMin, m_yScale * m_yMax, QString()};
}

void PlotMap::setScale(double xScale, double yScale)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_xScale = xScale;
    m_yScale = yScale;
}

double PlotMap::xScale() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_xScale;
}

double PlotMap::yScale() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yScale;
}

void PlotMap::setRange(double xMin, double xMax, double yMin, double yMax)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_xMin = xMin;
    m_xMax = xMax;
    m_yMin = yMin;
    m_yMax = yMax;
}

void PlotMap::setGridSize(qint64 nx, qint64 ny)
{
    if (nx < 0 || ny < 0 || nx > INT_MAX || ny > INT_MAX)
        throw std::length_error("Raster grid size out of range");
    // Both counts fit 31 bits, so their product fits size_t; its byte count may not.
    const std::size_t count = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(MapPoint))
        throw std::length_error("Raster grid size out of range");

    // Allocate before touching anything, so a failure leaves the plot as it was. The image
    // goes first: it refuses sizes beyond its limits at once, before the far larger cells.
    QImage image;
    if (count > 0) {
        image = QImage(static_cast<int>(nx), static_cast<int>(ny), QImage::Format_RGBA8888);
        if (image.isNull())
            throw std::bad_alloc();
        image.fill(Qt::transparent);
    }
    std::vector<MapPoint> cells(count);

    const int columns = static_cast<int>(nx);
    const int rows = static_cast<int>(ny);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int keptColumns = std::min(m_columns, columns);
        const int keptRows = std::min(m_rows, rows);
        for (int row = 0; row < keptRows; ++row) {
            const auto from = m_cells.begin() + static_cast<std::ptrdiff_t>(row) * m_columns;
            std::copy(from, from + keptColumns,
                      cells.begin() + static_cast<std::ptrdiff_t>(row) * columns);
            std::memcpy(image.scanLine(row), m_image.constScanLine(row),
                        static_cast<std::size_t>(keptColumns) * BytesPerPixel);
        }
        m_cells.swap(cells);
        m_image.swap(image);
        m_columns = columns;
        m_rows = rows;
        setDirty();
    }
    // The old cells and image are freed here, outside the lock.
}

bool PlotMap::storeCellLocked(qint64 column, qint64 row, const MapPoint& point, uchar* bits,
                              qsizetype bytesPerLine)
{
    // Written so that NaN coordinates fail every test.
    if (!(point.x >= m_xMin && point.x <= m_xMax && point.y >= m_yMin && point.y <= m_yMax))
        return false;
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return false;

    m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns)
            + static_cast<std::size_t>(column)] = point;

    uchar* pixel = bits + row * bytesPerLine + column * BytesPerPixel;
    if (point.colour.isValid()) {
        const QRgb rgba = point.colour.rgba();
        pixel[0] = static_cast<uchar>(qRed(rgba));
        pixel[1] = static_cast<uchar>(qGreen(rgba));
        pixel[2] = static_cast<uchar>(qBlue(rgba));
        pixel[3] = static_cast<uchar>(qAlpha(rgba));
    } else {
        std::memset(pixel, 0, BytesPerPixel);
    }
    return true;
}

bool PlotMap::setCell(qint64 column, qint64 row, const MapPoint& point)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.isNull())
        return false;
    const bool accepted =
        storeCellLocked(column, row, point, m_image.bits(), m_image.bytesPerLine());
    if (accepted)
        setDirty();
    return accepted;
}

std::size_t PlotMap::setCells(const qint64* columns, const qint64* rows, const MapPoint* points,
                              std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.isNull() || count == 0)
        return 0;
    uchar* bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (storeCellLocked(columns[i], rows[i], points[i], bits, bytesPerLine))
            ++accepted;
    }
    if (accepted > 0)
        setDirty();
    return accepted;
}

void PlotMap::clearData()
{
    std::vector<MapPoint> cells;
    QImage image;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cells.swap(cells);
        m_image.swap(image);
        m_columns = 0;
        m_rows = 0;
        // The pixmap belongs to the GUI thread: the next paint empties it from the null image.
        setDirty();
    }
}

void PlotMap::setSmooth(bool smooth)
{
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    emit redrawRequest();
}

int PlotMap::gridWidth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_columns;
}

int PlotMap::gridHeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
}

PlotMap::Extent PlotMap::extentLocked() const
{
    Extent extent;
    extent.minX = m_xScale * m_xMin;
    extent.maxX = m_xScale * m_xMax;
    extent.minY = m_yScale * m_yMin;
    extent.maxY = m_yScale * m_yMax;
    extent.cellWidth = m_xScale * unitsPerCell(m_xMin, m_xMax, m_columns);
    extent.cellHeight = m_yScale * unitsPerCell(m_yMin, m_yMax, m_rows);
    extent.columns = m_columns;
    extent.rows = m_rows;
    return extent;
}

QSizeF PlotMap::cellSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_columns == 0 || m_rows == 0)
        return QSizeF();
    const Extent extent = extentLocked();
    return QSizeF(extent.cellWidth, extent.cellHeight);
}

QPoint PlotMap::cellIndexIn(const Extent& extent, double x, double y)
{
    const double w = extent.cellWidth;
    const double h = extent.cellHeight;
    // A zero scale leaves no cell width to divide by.
    if (w == 0.0 || h == 0.0)
        return QPoint(INT_MIN, INT_MIN);
    return QPoint(toIndex(std::floor((x - extent.minX + w / 2) / w)),
                  toIndex(std::floor((y - extent.minY + h / 2) / h)));
}

QPoint PlotMap::cellIndex(double x, double y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return cellIndexIn(extentLocked(), x, y);
}

bool PlotMap::contains(double x, double y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Extent e = extentLocked();
    if (e.columns == 0 || e.rows == 0)
        return false;
    if (x < e.minX - e.cellWidth / 2 || x > e.maxX + e.cellWidth / 2
        || y < e.minY - e.cellHeight / 2 || y > e.maxY + e.cellHeight / 2)
        return false;
    const QPoint index = cellIndexIn(e, x, y);
    if (index.x() < 0 || index.x() >= e.columns || index.y() < 0 || index.y() >= e.rows)
        return false;
    const MapPoint& cell = m_cells[static_cast<std::size_t>(index.y()) * e.columns + index.x()];
    return !std::isnan(cell.x) && !std::isnan(cell.y) && !std::isnan(cell.z);
}

MapPoint PlotMap::cellAt(double x, double y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Extent e = extentLocked();
    const QPoint index = cellIndexIn(e, x, y);
    if (index.x() < 0 || index.x() >= e.columns || index.y() < 0 || index.y() >= e.rows)
        return MapPoint();
    return m_cells[static_cast<std::size_t>(index.y()) * e.columns + index.x()];
}

void PlotMap::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Exports to SVG and PDF draw the cells themselves, so that they stay sharp in viewers.
    // They take a deep copy: a shared image would leave its reference count, and with it the
    // choice between writing in place and detaching, to two threads.
    const bool sharpCells = !m_smooth && RasterCellPainter::isVectorDevice(painter);
    QImage cells;
    Extent extent;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (takeDirty())
            m_pixmap = QPixmap::fromImage(m_image);
        if (sharpCells)
            cells = m_image.copy();
        extent = extentLocked();
    }
    const Axis* xAxis = this->xAxis();
    const Axis* yAxis = this->yAxis();
    // A zero-width axis has no pixel mapping at all.
    if (m_pixmap.isNull() || !xAxis || !yAxis || !xAxis->hasUsableRange()
        || !yAxis->hasUsableRange())
        return;

    const double left = toPixelX(*xAxis, extent.minX - extent.cellWidth / 2);
    const double right = toPixelX(*xAxis, extent.maxX + extent.cellWidth / 2);
    const double lower = toPixelY(*yAxis, extent.minY - extent.cellHeight / 2);
    const double upper = toPixelY(*yAxis, extent.maxY + extent.cellHeight / 2);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(lower)
        || !std::isfinite(upper))
        return;
    const double width = std::abs(right - left);
    const double height = std::abs(upper - lower);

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
    const QRectF target(std::trunc(left), std::trunc(lower), std::trunc(width),
                        std::trunc(height));
    painter->drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
    painter->restore();
}

} // namespace Charts
