/*
 * Keeps a raster's cells under one mutex as three parallel row-major arrays: a double value, a
 * one-byte state and an RGBA8888 pixel per cell. A map beside them holds whole MapPoints for cells
 * that cannot be rebuilt from their position and pixel. Writers check each cell against the range
 * and the grid, then store either just its value and colour or the whole point; readers such as
 * cellAt and values rebuild points from the same arrays through pointLocked. setGridSize must come
 * first, because writes into the null image of an empty grid are refused. Writes, resizes, clear
 * and recolor mark the painting item dirty; setScale and setRange do not.
 */
#include "charts/RasterCells.h"

#include "charts/Dirtyable.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace Charts {

namespace {

// Every pixel offset below multiplies by this, so it holds only while m_image stays
// Format_RGBA8888.
constexpr int BytesPerPixel = 4; // RGBA8888: r, g, b, a

// Turns an already floored cell coordinate into an int, clamping to INT_MIN or INT_MAX, because
// casting an out-of-range double to int is undefined; the clamped values fail every bounds test of
// the callers.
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
        // Example: minimum 0, maximum 10 and 6 columns give 10 / 5 = 2 units per cell, the centres
        // lying at 0, 2, ..., 10; a zero span over 5 columns gives 0 and falls through to 1.0.
        const double units = (maximum - minimum) / (count - 1);
        if (std::isfinite(units) && units != 0.0)
            return units;
    }
    return 1.0;
}

// A QRgb (0xAARRGGBB) as the 32-bit word whose bytes in memory are r, g, b, a.
quint32 toRgba8888(QRgb argb)
{
    // Example: 0x80112233 (a 0x80, r 0x11, g 0x22, b 0x33) keeps a and g in place and swaps r and
    // b, giving 0x80332211, whose little-endian bytes are 11 22 33 80, that is r, g, b, a;
    // qToLittleEndian keeps that byte order on big-endian hosts too.
    return qToLittleEndian<quint32>((argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16));
}

// Unlike ==, this makes NaN equal to itself and tells -0.0 from 0.0, as an exact rebuild of a
// stored double needs.
bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

RasterCells::RasterCells(Dirtyable& painted)
    : m_painted(painted)
    , m_xMin(std::numeric_limits<double>::max())
    , m_yMin(std::numeric_limits<double>::max())
    , m_xMax(std::numeric_limits<double>::min())
    , m_yMax(std::numeric_limits<double>::min())
{
}

RasterCells::~RasterCells() = default;

void RasterCells::setScale(double xScale, double yScale)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_xScale = xScale;
    m_yScale = yScale;
}

double RasterCells::xScale() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_xScale;
}

double RasterCells::yScale() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_yScale;
}

void RasterCells::setRange(double xMin, double xMax, double yMin, double yMax)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Placed cells take their position from the minima: they keep the one they were given.
    if (!sameBits(xMin, m_xMin) || !sameBits(yMin, m_yMin))
        keepPlacedCellsLocked();
    // Assigned only after keepPlacedCellsLocked, which rebuilds each placed point from the old
    // minima; the maxima only bound which later writes are accepted, so changing them alone keeps
    // cells placed.
    m_xMin = xMin;
    m_xMax = xMax;
    m_yMin = yMin;
    m_yMax = yMax;
}

void RasterCells::setGridSize(qint64 nx, qint64 ny)
{
    // Each count must fit an int, the type of the grid size and of QImage's dimensions.
    if (nx < 0 || ny < 0 || nx > INT_MAX || ny > INT_MAX)
        throw std::length_error("Raster grid size out of range");
    // Both counts fit 31 bits, so their product fits size_t; its byte count may not.
    const std::size_t count = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(MapPoint))
        throw std::length_error("Raster grid size out of range");

    // Allocate before touching anything, so a failure leaves the plot as it was. The image
    // goes first: it refuses sizes beyond its limits at once, before the larger cells.
    QImage image;
    // A zero-sized grid keeps a null image, so setCell and the other writers refuse every write
    // until a real size is set.
    if (count > 0) {
        image = QImage(static_cast<int>(nx), static_cast<int>(ny), QImage::Format_RGBA8888);
        // QImage gives a null image when it cannot have the memory or the size passes its limits;
        // both are reported as std::bad_alloc, as the header promises.
        if (image.isNull())
            throw std::bad_alloc();
        image.fill(Qt::transparent);
    }
    // new[] throws std::bad_alloc by itself; a count of 0 gives a valid empty array.
    std::unique_ptr<double[]> values(new double[count]);
    // A recolour reads every value of a line at once, so cells without a point hold NaN too.
    std::fill_n(values.get(), count, std::numeric_limits<double>::quiet_NaN());
    std::vector<CellState> states(count, Empty);

    const int columns = static_cast<int>(nx);
    const int rows = static_cast<int>(ny);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A grid without columns has no image to copy rows out of or into.
        const int keptColumns = std::min(m_columns, columns);
        const int keptRows = keptColumns > 0 ? std::min(m_rows, rows) : 0;
        // Copies the overlap of the old and new grids row by row at each grid's own stride.
        // Example: old 4x3, new 2x5 give keptColumns 2 and keptRows 3, so each of 3 rows moves 2
        // values, 2 states and 8 bytes of pixels.
        for (int row = 0; row < keptRows; ++row) {
            const std::size_t from = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns);
            const std::size_t to = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns);
            std::copy(m_values.get() + from, m_values.get() + from + keptColumns, values.get() + to);
            std::copy(m_states.begin() + static_cast<std::ptrdiff_t>(from),
                      m_states.begin() + static_cast<std::ptrdiff_t>(from + keptColumns),
                      states.begin() + static_cast<std::ptrdiff_t>(to));
            std::memcpy(image.scanLine(row), m_image.constScanLine(row),
                        static_cast<std::size_t>(keptColumns) * BytesPerPixel);
        }
        // Kept points are re-indexed from the old stride to the new one; those outside the overlap
        // are dropped along with their cells.
        std::unordered_map<std::size_t, MapPoint> kept;
        for (const auto& [index, point] : m_keptCells) {
            const int column = static_cast<int>(index % static_cast<std::size_t>(m_columns));
            const int row = static_cast<int>(index / static_cast<std::size_t>(m_columns));
            if (column < keptColumns && row < keptRows)
                kept.emplace(static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + column, point);
        }
        // All swaps happen under one lock, so a reader sees either the whole old grid or the whole
        // new one.
        m_values.swap(values);
        m_states.swap(states);
        m_keptCells.swap(kept);
        m_image.swap(image);
        m_columns = columns;
        m_rows = rows;
        m_painted.setDirty();
    }
    // The old cells and image are freed here, outside the lock.
}

bool RasterCells::isPlaceable(qint64 column, qint64 row, const MapPoint& point) const
{
    // A point is stored as value and state only if its x and y are exactly its cell's position,
    // e.g. m_xMin 10 and column 3 need x == 13.0 bit for bit, since pointLocked rebuilds them that
    // way. Callers hold the lock, as m_xMin is read here.
    if (!sameBits(point.x, m_xMin + static_cast<double>(column))
        || !sameBits(point.y, m_yMin + static_cast<double>(row)))
        return false;
    // The pixel rebuilds exactly an 8-bit RGB colour, or the invalid one. QColor's equality
    // compares the colour model too, so a colour given as HSV or CMYK is kept whole.
    if (!point.colour.isValid())
        return point.colour == QColor();
    return point.colour == QColor::fromRgba(point.colour.rgba());
}

// Rebuilds the point of cell (column, row); the caller holds the lock and passes index == row *
// m_columns + column.
MapPoint RasterCells::pointLocked(std::size_t index, int column, int row) const
{
    switch (m_states[index]) {
    case Placed:
    case PlacedColourless: {
        MapPoint point;
        point.x = m_xMin + column;
        point.y = m_yMin + row;
        point.z = m_values[index];
        if (m_states[index] == Placed) {
            const uchar* pixel = m_image.constScanLine(row) + column * BytesPerPixel;
            // The stored bytes are r, g, b, a, turned back into a QRgb; a PlacedColourless cell
            // leaves the colour default-constructed.
            point.colour = QColor::fromRgba(qRgba(pixel[0], pixel[1], pixel[2], pixel[3]));
        }
        return point;
    }
    case Kept:
        return m_keptCells.at(index);
    default:
        return MapPoint();
    }
}

// Runs over every cell; afterwards the map holds a copy of each formerly placed cell, and while
// any cell is kept setCellValues takes its slower per-cell path.
void RasterCells::keepPlacedCellsLocked()
{
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) + column;
            if (m_states[index] == Placed || m_states[index] == PlacedColourless) {
                m_keptCells[index] = pointLocked(index, column, row);
                m_states[index] = Kept;
            }
        }
    }
}

bool RasterCells::storeCellLocked(qint64 column, qint64 row, const MapPoint& point, uchar* bits, qsizetype bytesPerLine)
{
    // Written so that NaN coordinates fail every test.
    if (!(point.x >= m_xMin && point.x <= m_xMax && point.y >= m_yMin && point.y <= m_yMax))
        return false;
    // Both the point's own coordinates and the given indices must be in bounds; the position test
    // above uses point.x and point.y, not the column and row.
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return false;

    const std::size_t index = static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns)
                              + static_cast<std::size_t>(column);
    if (isPlaceable(column, row, point)) {
        // Erasing the old copy keeps the rule that m_keptCells holds exactly the cells in state
        // Kept.
        if (m_states[index] == Kept)
            m_keptCells.erase(index);
        m_states[index] = point.colour.isValid() ? Placed : PlacedColourless;
        m_values[index] = point.z;
    } else {
        // The value array is left as it was: a kept cell's value is read from its whole point.
        m_keptCells[index] = point;
        m_states[index] = Kept;
    }

    // The pixel is written in both branches, so painting never needs the map; an invalid colour
    // leaves four zero bytes, a transparent pixel.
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

bool RasterCells::setCell(qint64 column, qint64 row, const MapPoint& point)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.isNull())
        return false;
    // Returns false both for a missing grid and for a point outside the range or grid; only an
    // accepted cell marks the item dirty.
    const bool accepted = storeCellLocked(column, row, point, m_image.bits(), m_image.bytesPerLine());
    if (accepted)
        m_painted.setDirty();
    return accepted;
}

std::size_t RasterCells::setCells(const qint64* columns, const qint64* rows, const MapPoint* points, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.isNull() || count == 0)
        return 0;
    // The pixel pointer and stride are fetched once for the whole batch, not per cell.
    uchar* bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (storeCellLocked(columns[i], rows[i], points[i], bits, bytesPerLine))
            ++accepted;
    }
    if (accepted > 0)
        m_painted.setDirty();
    return accepted;
}

// Places cells by index alone: unlike setCells, no point is checked by isPlaceable, and every
// accepted entry becomes Placed or PlacedColourless.
std::size_t RasterCells::setCellValues(const qint64* columns, const qint64* rows, const double* values,
                                       const QRgb* colours, std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.isNull() || count == 0)
        return 0;
    // Positions grow with the index, so when the last column and row lie within the range every
    // cell does, and one comparison of the index per cell is the whole of setCell's test.
    const bool allInRange = m_xMin + (m_columns - 1) <= m_xMax && m_yMin + (m_rows - 1) <= m_yMax && m_xMin <= m_xMax
                            && m_yMin <= m_yMax;
    // With no cell kept, no entry of m_keptCells can need erasing, which lets the fast path skip
    // the map entirely.
    const bool anyKept = !m_keptCells.empty();
    uchar* bits = m_image.bits();
    const qsizetype bytesPerLine = m_image.bytesPerLine();
    const std::size_t width = static_cast<std::size_t>(m_columns);
    const auto columnCount = static_cast<quint64>(m_columns);
    const auto rowCount = static_cast<quint64>(m_rows);
    double* cellValues = m_values.get();
    CellState* states = m_states.data();
    std::size_t accepted = 0;
    // RGBA8888 lines need no padding, so pixel (column, row) is the cell's index in 32-bit words.
    if (allInRange && !anyKept && bytesPerLine == static_cast<qsizetype>(width) * BytesPerPixel) {
        quint32* pixels = reinterpret_cast<quint32*>(bits);
        for (std::size_t i = 0; i < count; ++i) {
            // Negative indices wrap to huge unsigned values, so the single comparison below
            // rejects both ends.
            const auto column = static_cast<quint64>(columns[i]);
            const auto row = static_cast<quint64>(rows[i]);
            if (column >= columnCount || row >= rowCount)
                continue;
            const std::size_t index = row * width + column;
            const QRgb argb = colours[i];
            // Only an argb of exactly 0 means no colour; a nonzero colour with zero alpha still
            // counts as Placed.
            states[index] = argb != 0 ? Placed : PlacedColourless;
            cellValues[index] = values[i];
            pixels[index] = toRgba8888(argb);
            ++accepted;
        }
        if (accepted > 0)
            m_painted.setDirty();
        return accepted;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const qint64 column = columns[i];
        const qint64 row = rows[i];
        // Negative indices wrap to huge unsigned ones.
        if (static_cast<quint64>(column) >= columnCount || static_cast<quint64>(row) >= rowCount)
            continue;
        // Written like storeCellLocked's test, so a NaN position fails it.
        if (!allInRange) {
            const double x = m_xMin + static_cast<double>(column);
            const double y = m_yMin + static_cast<double>(row);
            if (!(x <= m_xMax && y <= m_yMax && x >= m_xMin && y >= m_yMin))
                continue;
        }
        const std::size_t index = static_cast<std::size_t>(row) * width + static_cast<std::size_t>(column);
        if (anyKept && states[index] == Kept)
            m_keptCells.erase(index);
        const QRgb argb = colours[i];
        states[index] = argb != 0 ? Placed : PlacedColourless;
        cellValues[index] = values[i];
        const quint32 rgba = toRgba8888(argb);
        // Addressed through bytesPerLine, so this path does not rely on the unpadded layout the
        // fast path checks.
        std::memcpy(bits + row * bytesPerLine + column * BytesPerPixel, &rgba, sizeof rgba);
        ++accepted;
    }
    if (accepted > 0)
        m_painted.setDirty();
    return accepted;
}

void RasterCells::clear()
{
    // The state is swapped into these locals under the lock and freed when they go out of scope,
    // after the lock is released; the range and scales are left as they were.
    std::unique_ptr<double[]> values;
    std::vector<CellState> states;
    std::unordered_map<std::size_t, MapPoint> kept;
    QImage image;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_values.swap(values);
        m_states.swap(states);
        m_keptCells.swap(kept);
        m_image.swap(image);
        m_columns = 0;
        m_rows = 0;
        m_painted.setDirty();
    }
}

int RasterCells::gridWidth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_columns;
}

int RasterCells::gridHeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rows;
}

RasterCells::Extent RasterCells::extentLocked() const
{
    Extent extent;
    // Example: xMin 0, xMax 10, 6 columns and xScale 2 give minX 0, maxX 20 and cellWidth 2 * 2 =
    // 4.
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

QSizeF RasterCells::cellSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty grid gives a default QSizeF rather than the one grid unit unitsPerCell would give.
    if (m_columns == 0 || m_rows == 0)
        return QSizeF();
    const Extent extent = extentLocked();
    return QSizeF(extent.cellWidth, extent.cellHeight);
}

QPoint RasterCells::cellIndexIn(const Extent& extent, double x, double y)
{
    const double w = extent.cellWidth;
    const double h = extent.cellHeight;
    // A zero scale leaves no cell width to divide by.
    if (w == 0.0 || h == 0.0)
        return QPoint(INT_MIN, INT_MIN);
    // Cell centres lie at minX + i * w, so adding half a cell before flooring picks the nearest
    // centre. Example: minX 0, w 4: x 5.9 gives floor(7.9 / 4) = 1, and x 6 gives 2.
    return QPoint(toIndex(std::floor((x - extent.minX + w / 2) / w)),
                  toIndex(std::floor((y - extent.minY + h / 2) / h)));
}

QPoint RasterCells::cellIndex(double x, double y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return cellIndexIn(extentLocked(), x, y);
}

std::optional<MapPoint> RasterCells::definedCellAt(double x, double y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Extent e = extentLocked();
    if (e.columns == 0 || e.rows == 0)
        return std::nullopt;
    // Unlike cellAt, coordinates more than half a cell beyond the range are refused before any
    // index is computed, and so are cells whose point has a NaN coordinate or value.
    if (x < e.minX - e.cellWidth / 2 || x > e.maxX + e.cellWidth / 2 || y < e.minY - e.cellHeight / 2
        || y > e.maxY + e.cellHeight / 2)
        return std::nullopt;
    const QPoint index = cellIndexIn(e, x, y);
    if (index.x() < 0 || index.x() >= e.columns || index.y() < 0 || index.y() >= e.rows)
        return std::nullopt;
    const MapPoint cell = pointLocked(static_cast<std::size_t>(index.y()) * e.columns + index.x(), index.x(),
                                      index.y());
    if (std::isnan(cell.x) || std::isnan(cell.y) || std::isnan(cell.z))
        return std::nullopt;
    return cell;
}

MapPoint RasterCells::cellAt(double x, double y) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Extent e = extentLocked();
    const QPoint index = cellIndexIn(e, x, y);
    // An empty grid has 0 columns, so every index fails here and a default MapPoint comes back.
    if (index.x() < 0 || index.x() >= e.columns || index.y() < 0 || index.y() >= e.rows)
        return MapPoint();
    return pointLocked(static_cast<std::size_t>(index.y()) * e.columns + index.x(), index.x(), index.y());
}

void RasterCells::range(double& xMin, double& xMax, double& yMin, double& yMax) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    xMin = m_xMin;
    xMax = m_xMax;
    yMin = m_yMin;
    yMax = m_yMax;
}

RasterCells::Extent RasterCells::extent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return extentLocked();
}

std::size_t RasterCells::recolor(const ColorFunction& colors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_image.isNull())
        return 0;
    const std::size_t width = static_cast<std::size_t>(m_columns);
    // One buffer of colours per row, reused across rows; colors is called once per row with that
    // row's values, NaN included where a cell is empty.
    std::vector<QRgb> line(width);
    std::size_t recolored = 0;
    for (int row = 0; row < m_rows; ++row) {
        const std::size_t first = static_cast<std::size_t>(row) * width;
        colors(m_values.get() + first, width, line.data());
        quint32* pixels = reinterpret_cast<quint32*>(m_image.scanLine(row));
        const CellState* states = m_states.data() + first;
        for (std::size_t column = 0; column < width; ++column) {
            const CellState state = states[column];
            // Colours computed for empty and kept cells are dropped here; empty cells stay
            // transparent and kept ones are handled below.
            if (state == Placed || state == PlacedColourless) {
                const QRgb argb = line[column];
                // A new colour map may turn a cell colourless or coloured, so the state follows
                // the colour.
                m_states[first + column] = argb != 0 ? Placed : PlacedColourless;
                pixels[column] = toRgba8888(argb);
                ++recolored;
            }
        }
    }
    // Points kept whole carry their colour: it follows their value too.
    for (auto& [index, point] : m_keptCells) {
        QRgb argb = 0;
        colors(&point.z, 1, &argb);
        point.colour = argb != 0 ? QColor::fromRgba(argb) : QColor();
        const int column = static_cast<int>(index % width);
        const int row = static_cast<int>(index / width);
        // The kept point's pixel is updated as well, so the image matches its new colour.
        reinterpret_cast<quint32*>(m_image.scanLine(row))[column] = toRgba8888(argb);
        ++recolored;
    }
    // Sets the dirty flag even when nothing was recoloured.
    m_painted.setDirty();
    return recolored;
}

std::vector<double> RasterCells::values() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<double> out;
    // Row-major order, skipping empty cells; a kept cell's value comes from its whole point.
    for (std::size_t index = 0; index < m_states.size(); ++index) {
        switch (m_states[index]) {
        case Placed:
        case PlacedColourless:
            out.push_back(m_values[index]);
            break;
        case Kept:
            out.push_back(m_keptCells.at(index).z);
            break;
        default:
            break;
        }
    }
    return out;
}

QImage RasterCells::image(Extent* extent) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (extent)
        *extent = extentLocked();
    // copy() is a deep copy taken under the lock, together with the extent, so both belong to the
    // same moment.
    return m_image.copy();
}

void RasterCells::withImage(const std::function<void(const QImage&, const Extent&)>& f) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // f runs while the lock is held: it must not call back into this object, as locking a
    // std::mutex the thread already owns is undefined behaviour.
    f(m_image, extentLocked());
}

} // namespace Charts
