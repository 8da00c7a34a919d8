#pragma once

#include <QtGlobal>

#include <limits>
#include <memory>
#include <vector>

class MetadataTable;

// The extent of the raster coordinates of a table's rows, gathered slice by slice from an X and
// a Y column as the raster mapping reads them: typed, without QVariants, and leaving out (and
// counting) the rows that have no place on the raster.
class CoordinateExtent
{
public:
    // With `leaveOutUnreadable`, empty cells and texts that are not whole numbers have no place
    // on the raster either (instead of reading as 0).
    explicit CoordinateExtent(bool leaveOutUnreadable = false)
        : m_leaveOutUnreadable(leaveOutUnreadable)
    {
    }

    // Adds the rows [first, first + count). Columns of 64-bit integers are read where they lie.
    void add(const MetadataTable& table, int xColumn, int yColumn, qint64 first, qint64 count);

    // No row with a place on the raster so far.
    bool isEmpty() const { return minX > maxX; }
    qint64 skippedRows() const { return m_skipped; }

    qint64 minX = std::numeric_limits<qint64>::max();
    qint64 maxX = std::numeric_limits<qint64>::min();
    qint64 minY = std::numeric_limits<qint64>::max();
    qint64 maxY = std::numeric_limits<qint64>::min();

private:
    bool m_leaveOutUnreadable = false;
    qint64 m_skipped = 0;
    std::vector<qint64> m_xs;
    std::vector<qint64> m_ys;
    std::unique_ptr<bool[]> m_xDefined;
    std::unique_ptr<bool[]> m_yDefined;
    size_t m_capacity = 0;
};
