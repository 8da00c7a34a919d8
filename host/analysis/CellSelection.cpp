/*
 * Keeps a selection of cells as rectangles whose corners are normalised when added, and finds the
 * dataset rows placed inside any of them. rows checks that both columns exist before it looks at
 * the selection, so a missing column throws even when nothing is selected. It then filters the
 * rows from PlacedRows::forEach through a bounding box, and through the rectangles only when there
 * are several.
 */
#include "host/analysis/CellSelection.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"
#include "host/analysis/PlacedRows.h"

#include <algorithm>

void CellSelection::add(qint64 x1, qint64 y1, qint64 x2, qint64 y2)
{
    // Normalising the corners lets Rectangle::contains assume left <= right and bottom <= top;
    // add(5, 2, 1, 7) stores left 1, bottom 2, right 5 and top 7.
    m_rectangles.push_back({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

bool CellSelection::contains(qint64 x, qint64 y) const
{
    return std::any_of(m_rectangles.begin(), m_rectangles.end(),
                       [x, y](const Rectangle& r) { return r.contains(x, y); });
}

std::vector<qint64> CellSelection::rows(const Matrix& matrix, const QString& xColumn, const QString& yColumn) const
{
    std::vector<qint64> selected;
    if (matrix.isNull())
        return selected;
    const MetadataTable& table = matrix.metadata();
    const int x = MetadataValues::existingColumn(table, xColumn);
    const int y = MetadataValues::existingColumn(table, yColumn);
    // When both columns are missing, the message names the X column.
    if (x < 0 || y < 0)
        throw CommonException(QStringLiteral("the dataset has no column '%1'").arg(x < 0 ? xColumn : yColumn));
    if (m_rectangles.empty())
        return selected;
    // The bounding box turns most rows away with four comparisons.
    Rectangle box = m_rectangles.front();
    for (const Rectangle& r : m_rectangles) {
        box.left = std::min(box.left, r.left);
        box.bottom = std::min(box.bottom, r.bottom);
        box.right = std::max(box.right, r.right);
        box.top = std::max(box.top, r.top);
    }
    // With a single rectangle the bounding box equals that rectangle, so the per-rectangle test is
    // skipped.
    const bool single = m_rectangles.size() == 1;
    PlacedRows::forEach(table, x, y, qint64(matrix.rows()), m_leaveOutUnreadable,
                        [&](qint64 row, qint64 px, qint64 py) {
                            if (box.contains(px, py) && (single || contains(px, py)))
                                selected.push_back(row);
                        });
    return selected;
}
