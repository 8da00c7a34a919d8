#pragma once

#include "data/Matrix.h"

#include <QHash>
#include <QString>

#include <vector>

// Which dataset row each raster cell shows: the cells are placed as the mapping places them (X
// and Y read as raster coordinates, rows without a coordinate left out, the raster spanning
// the smallest to the largest coordinate) and the last row in dataset order on a cell is the
// one whose value coloured it. Four bytes per cell, built once per map; the rows that share a
// cell are counted apart, for the few cells that have more than one.
class CellRowIndex
{
public:
    CellRowIndex() = default;

    // Reads the X and Y columns (exact names) of the dataset. Throws CommonException when a
    // column is missing, when the dataset has more rows than the index can number, or when the
    // raster's cells do not fit in memory. leaveOutUnreadable follows the mapping options: rows
    // with an empty or unreadable coordinate are then left out instead of placed at 0.
    static CellRowIndex build(const Matrix& matrix, const QString& xColumn, const QString& yColumn,
                              bool leaveOutUnreadable = false);

    bool isEmpty() const { return m_rows.empty(); }
    qint64 width() const { return m_width; }
    qint64 height() const { return m_height; }
    qint64 minX() const { return m_minX; }
    qint64 minY() const { return m_minY; }

    // The row shown at coordinates (x, y) in the units of the X and Y columns, or -1 for an
    // empty cell or a point off the raster.
    qint64 rowAt(qint64 x, qint64 y) const;
    // How many rows lie on that cell (0 off the raster).
    qint64 rowsAt(qint64 x, qint64 y) const;
    // "row 12 at (3, 4)", or "3 rows at (12, 7); showing the last (row 40)"; rows counted from 1
    // as a spreadsheet shows them. Empty off the raster.
    QString describe(qint64 x, qint64 y) const;

private:
    // The cell's index in m_rows, or -1 off the raster.
    qint64 cellOf(qint64 x, qint64 y) const;

    static constexpr quint32 noRow = 0xffffffffu;
    qint64 m_minX = 0;
    qint64 m_minY = 0;
    qint64 m_width = 0;
    qint64 m_height = 0;
    std::vector<quint32> m_rows;     // [cell], the last row placed there, or noRow
    QHash<qint64, quint32> m_shared; // cell -> number of rows, for cells with more than one
};
