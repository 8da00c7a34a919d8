/*
 * Builds, once per map, a dense table of which dataset row each raster cell shows, and answers
 * lookups by coordinate. build walks the placed rows twice through PlacedRows::forEach: the first
 * pass finds the coordinate bounds that size the table, and the second fills each cell with the
 * last row placed there. During the second pass it also counts, in a hash, the cells that more
 * than one row lands on. cellOf turns coordinates into a table index for rowAt, rowsAt and
 * describe, which give -1, 0 or an empty string off the raster or on an empty cell.
 */
#include "host/analysis/CellRowIndex.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"
#include "host/analysis/PlacedRows.h"

#include <algorithm>
#include <limits>
#include <new>

namespace {

int existingColumn(const MetadataTable& table, const QString& name)
{
    const int column = MetadataValues::existingColumn(table, name);
    if (column < 0)
        throw CommonException(QStringLiteral("the dataset has no column '%1'").arg(name));
    return column;
}

} // namespace

CellRowIndex CellRowIndex::build(const Matrix& matrix, const QString& xColumn, const QString& yColumn,
                                 bool leaveOutUnreadable)
{
    CellRowIndex index;
    if (matrix.isNull() || matrix.rows() == 0)
        return index;
    const MetadataTable& table = matrix.metadata();
    const int x = existingColumn(table, xColumn);
    const int y = existingColumn(table, yColumn);
    const auto rows = static_cast<qint64>(matrix.rows());
    // Row numbers are stored as quint32 with noRow marking an empty cell, so every row number must
    // stay below noRow or it would read back as empty.
    if (rows >= qint64(noRow))
        throw CommonException(QStringLiteral("%1 rows are more than the cell index can number").arg(rows));

    qint64 minX = std::numeric_limits<qint64>::max(), maxX = std::numeric_limits<qint64>::min();
    qint64 minY = minX, maxY = maxX;
    PlacedRows::forEach(table, x, y, rows, leaveOutUnreadable, [&](qint64, qint64 px, qint64 py) {
        minX = std::min(minX, px);
        maxX = std::max(maxX, px);
        minY = std::min(minY, py);
        maxY = std::max(maxY, py);
    });
    // The bounds keep their starting extremes only when the callback never ran, that is when every
    // row was left out.
    if (minX > maxX)
        return index; // no row has a place on the raster

    // Spans in unsigned arithmetic, as the mapping takes them: the difference of two 64-bit
    // values may not fit a signed one.
    const quint64 spanX = quint64(maxX) - quint64(minX);
    const quint64 spanY = quint64(maxY) - quint64(minY);
    const quint64 intMax = quint64(std::numeric_limits<int>::max());
    const quint64 cellLimit = std::numeric_limits<size_t>::max() / sizeof(quint32);
    // The spans must fit an int, and the cell count must fit a size_t of quint32 cells. Dividing
    // cellLimit instead of multiplying the spans keeps the check itself from overflowing; spans of
    // 99 and 99 give 100 x 100 = 10000 cells.
    if (spanX >= intMax || spanY >= intMax || (spanX + 1) > cellLimit / (spanY + 1)) {
        throw CommonException(
            QStringLiteral("a raster spanning %1 x %2 cells is too large to index").arg(spanX + 1).arg(spanY + 1));
    }
    index.m_minX = minX;
    index.m_minY = minY;
    index.m_width = qint64(spanX + 1);
    index.m_height = qint64(spanY + 1);
    try {
        // Every cell starts as noRow, so cells that no row reaches report as empty.
        index.m_rows.assign(size_t(index.m_width) * size_t(index.m_height), noRow);
    } catch (const std::bad_alloc&) {
        throw CommonException(QStringLiteral("not enough memory to index a raster of %1 x %2 cells")
                                  .arg(index.m_width)
                                  .arg(index.m_height));
    }

    quint32* cells = index.m_rows.data();
    const qint64 width = index.m_width;
    QHash<qint64, quint32>& shared = index.m_shared;
    PlacedRows::forEach(table, x, y, rows, leaveOutUnreadable, [&](qint64 row, qint64 px, qint64 py) {
        // Cells are laid out row-major from the minimum corner: with minX 2, minY 5 and width 10,
        // the point (4, 7) goes to cell 2 + 2 * 10 = 22.
        const qint64 cell = (px - minX) + (py - minY) * width;
        quint32& slot = cells[cell];
        // On the first collision the cell is recorded with 2, which counts both the earlier row
        // and this one; later collisions add one each. Cells holding a single row never enter the
        // hash.
        if (slot != noRow) {
            auto it = shared.find(cell);
            if (it == shared.end())
                shared.insert(cell, 2);
            else
                ++it.value();
        }
        slot = quint32(row); // the last row on a cell wins, as in the mapping
    });
    return index;
}

qint64 CellRowIndex::cellOf(qint64 x, qint64 y) const
{
    if (m_rows.empty())
        return -1;
    // Unsigned differences: x - minX may not fit a signed value for far-off points.
    const quint64 column = quint64(x) - quint64(m_minX);
    const quint64 row = quint64(y) - quint64(m_minY);
    // A point left of or below the minimum is off the raster, as is one whose offset reaches the
    // width or height.
    if (x < m_minX || y < m_minY || column >= quint64(m_width) || row >= quint64(m_height))
        return -1;
    return qint64(column + row * quint64(m_width));
}

qint64 CellRowIndex::rowAt(qint64 x, qint64 y) const
{
    const qint64 cell = cellOf(x, y);
    if (cell < 0 || m_rows[size_t(cell)] == noRow)
        return -1;
    return m_rows[size_t(cell)];
}

qint64 CellRowIndex::rowsAt(qint64 x, qint64 y) const
{
    const qint64 cell = cellOf(x, y);
    if (cell < 0 || m_rows[size_t(cell)] == noRow)
        return 0;
    // A cell that is absent from the hash but occupied holds exactly one row.
    return m_shared.value(cell, 1);
}

QString CellRowIndex::describe(qint64 x, qint64 y) const
{
    const qint64 row = rowAt(x, y);
    if (row < 0)
        return QString();
    const qint64 rows = rowsAt(x, y);
    if (rows == 1)
        return QStringLiteral("row %1 at (%2, %3)").arg(row + 1).arg(x).arg(y);
    // Rows are shown counted from 1, so dataset row 39 appears as row 40.
    return QStringLiteral("%1 rows at (%2, %3); showing the last (row %4)").arg(rows).arg(x).arg(y).arg(row + 1);
}
