/*
 * Builds the status-bar text for the pointer over the map. setMap records the dataset and the X, Y
 * and colour column names, and empties the one-cell text cache. text() formats the coordinates,
 * the cell and its value. Numeric values come straight from the caller's cellValue. For a text
 * colour column, or an infinite value, text() finds the dataset row on that cell through rowAt()
 * and caches that row's colour text per cell, so setMap must run before text() for a new map.
 */
#include "host/window/PointerReadout.h"

#include "data/MetadataTable.h"
#include "host/analysis/ColumnChoice.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Uses 'g' format with `digits` significant digits: 1234.5678 gives 1234.57 at 6 digits and keeps
// every shown digit at 15.
QString number(double value, int digits)
{
    return QString::number(value, 'g', digits);
}

} // namespace

void PointerReadout::setMap(const Matrix& dataset, const QString& xColumn, const QString& yColumn,
                            const QString& colorColumn)
{
    m_dataset = dataset;
    m_x = xColumn;
    m_y = yColumn;
    m_color = colorColumn;
    // The chart's cell keeps a number; a text column's cells hold none worth showing.
    m_colorIsText = !dataset.isNull() && ColumnChoice::kindOf(dataset.metadata(), colorColumn) == ColumnChoice::Text;
    // INT_MIN marks that no cell is cached, so the next text() on any cell looks its row up again
    // in the new dataset.
    m_cachedCell = QPoint(INT_MIN, INT_MIN);
    m_cachedText.clear();
}

qint64 PointerReadout::rowAt(qint64 x, qint64 y) const
{
    if (m_dataset.isNull())
        return -1;
    // A lookup that returns nothing falls through to the column scan below; one that returns a
    // value, -1 included, is final.
    if (m_rowLookup) {
        if (const std::optional<qint64> row = m_rowLookup(x, y))
            return *row;
    }
    const MetadataTable& table = m_dataset.metadata();
    const QVector<QString> names = table.columnNames();
    const int xIndex = names.indexOf(m_x);
    const int yIndex = names.indexOf(m_y);
    if (xIndex < 0 || yIndex < 0)
        return -1;
    // From the end in slices: the last row on a cell is the one drawn.
    constexpr qint64 slice = 1 << 16;
    // Two reused buffers of 65536 reals each; with 150000 rows the slices read are [84464,
    // 150000), then [18928, 84464), then [0, 18928).
    std::vector<double> xs(slice), ys(slice);
    for (qint64 end = table.rows(); end > 0;) {
        const qint64 first = std::max<qint64>(0, end - slice);
        const qint64 count = end - first;
        table.readReals(xIndex, first, count, xs.data());
        table.readReals(yIndex, first, count, ys.data());
        for (qint64 i = count - 1; i >= 0; --i) {
            // A row lies on the cell when the floors of its X and Y equal the cell: X 3.7 and Y
            // -0.2 land on cell (3, -1).
            if (std::floor(xs[size_t(i)]) == double(x) && std::floor(ys[size_t(i)]) == double(y))
                return first + i;
        }
        end = first;
    }
    return -1;
}

QString PointerReadout::text(const QPointF& value, const QPointF& cell, double cellValue)
{
    QString text = QStringLiteral("x %1, y %2").arg(number(value.x(), 6), number(value.y(), 6));
    if (!std::isfinite(cell.x()) || !std::isfinite(cell.y()))
        return text;
    text += QStringLiteral("  cell (%1, %2)").arg(number(cell.x(), 15), number(cell.y(), 15));
    // A cell of a numeric column whose value is not a number: the map shows it as no data.
    if (!m_colorIsText && std::isnan(cellValue))
        return text + QStringLiteral("  no data");
    QString shown;
    if (!m_colorIsText && std::isfinite(cellValue)) {
        shown = number(cellValue, 8);
    } else {
        const QPoint key(int(cell.x()), int(cell.y()));
        if (key != m_cachedCell) {
            const qint64 row = rowAt(qint64(cell.x()), qint64(cell.y()));
            // An empty text, from no row on the cell or no such column, adds no value to the
            // read-out below.
            m_cachedText = row < 0 || !m_dataset.metadata().hasColumn(m_color)
                               ? QString()
                               : m_dataset.metadata().value(row, m_color).toString();
            m_cachedCell = key;
        }
        shown = m_cachedText;
    }
    if (!shown.isEmpty())
        text += QStringLiteral("  %1 %2").arg(m_color.isEmpty() ? QStringLiteral("value") : m_color, shown);
    return text;
}
