/*
 * Decides from the first rows and the column statistics whether the integer mapping may start
 * without asking. of() applies its rules in a fixed order and stops at the first that fails. The
 * raster is estimated from each column's minimum and maximum, widened to 0 where cells would read
 * as 0. reason() and warningDetail() turn the stored rule into text, and nothingToMap() separately
 * says why a map would come out empty.
 */
#include "data/MappingCheck.h"

#include "data/CommonException.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"

#include <QColor>

#include <cmath>
#include <limits>

namespace {

// Integral in the sense of the rule: readable as an int and as a double, both the same number.
bool isIntegral(const QVariant& value)
{
    bool intOk = false;
    bool doubleOk = false;
    const int asInt = value.toInt(&intOk);
    const double asDouble = value.toDouble(&doubleOk);
    // Both conversions must succeed and agree, so a value with a fraction, or one outside int
    // range, is rejected even when toInt reports success.
    return intOk && doubleOk && static_cast<double>(asInt) == asDouble;
}

quint64 saturatingProduct(quint64 a, quint64 b)
{
    // Caps at the largest quint64 instead of wrapping, so a huge row count cannot wrap to a small
    // limit.
    if (a != 0 && b > std::numeric_limits<quint64>::max() / a)
        return std::numeric_limits<quint64>::max();
    return a * b;
}

// The coordinates a column gives the mapping of `rows` rows: its own, and 0 for the cells that
// read as 0 (empty ones, also those beyond its end, and texts that are not whole numbers) unless
// those are left out. False when no cell has a place.
bool coordinateRange(const MetadataTableColumn::Statistics& statistics, quint64 rows, bool leaveOutUnreadable,
                     qint64* lo, qint64* hi)
{
    *lo = statistics.minimum;
    *hi = statistics.maximum;
    // Empty or unreadable cells, and rows past the column's last cell, read as 0. With 10 rows and
    // 8 cells, a column spanning 5..9 widens to 0..9.
    const bool zeros = statistics.unreadable() > 0 || static_cast<quint64>(statistics.cells) < rows;
    if (zeros && !leaveOutUnreadable) {
        *lo = qMin<qint64>(*lo, 0);
        *hi = qMax<qint64>(*hi, 0);
    }
    // Widening to 0 always gives a valid range, so false is possible only when unreadable cells
    // are left out.
    return *lo <= *hi;
}

QString quotedValue(const QVariant& value)
{
    if (value.userType() == QMetaType::QString)
        return QStringLiteral("\"%1\"").arg(value.toString().left(40));
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

} // namespace

MappingCheck MappingCheck::of(const Matrix& dataset, const QString& xColumn, const QString& yColumn,
                              bool leaveOutUnreadable)
{
    MappingCheck check;
    if (dataset.isNull())
        return check;
    const quint64 rows = dataset.rows();
    check.m_rows = rows;
    // Checked before any cell is read, so this rule wins even when the column is missing.
    if (xColumn == yColumn) {
        check.m_rule = SameColumn;
        check.m_column = xColumn;
        return check;
    }
    const MetadataTable& metadata = dataset.metadata();
    // Only the first 1000 rows are sampled, X before Y in each row, so the reported cell is the
    // first failing one in that order.
    for (quint64 i = 0; i < rows && i < checkedRows; ++i) {
        const auto row = static_cast<qint64>(i);
        for (const QString* column : {&xColumn, &yColumn}) {
            QVariant value;
            try {
                value = metadata.value(row, *column);
            } catch (const CommonException&) {
                check.m_rule = MissingColumn;
                check.m_column = *column;
                return check;
            }
            if (!isIntegral(value)) {
                check.m_rule = NotIntegral;
                check.m_column = *column;
                check.m_row = row;
                check.m_value = value;
                return check;
            }
        }
    }
    // Comes after sampling, so a bad value among the first rows is reported ahead of the row
    // count.
    if (rows > rowLimit) {
        check.m_rule = TooManyRows;
        return check;
    }

    const int x = MetadataValues::existingColumn(metadata, xColumn);
    const int y = MetadataValues::existingColumn(metadata, yColumn);
    if (rows == 0 || x < 0 || y < 0)
        return check;
    // Each axis from its own column: a row whose other coordinate has no place widens the
    // estimate, never narrows it.
    qint64 minX, maxX, minY, maxY;
    if (!coordinateRange(metadata.statistics(x), rows, leaveOutUnreadable, &minX, &maxX)
        || !coordinateRange(metadata.statistics(y), rows, leaveOutUnreadable, &minY, &maxY))
        return check;
    check.m_raster = RasterSize::of(minX, maxX, minY, maxY);
    const quint64 cells = check.m_raster.cells();
    // Asks only when both limits are exceeded. With 1,000,000 rows the raster must pass
    // 100,000,000 cells; with 1,000 rows it must pass 25,000,000.
    if (cells > cellLimit && cells > saturatingProduct(cellsPerRowLimit, rows))
        check.m_rule = RasterTooLarge;
    return check;
}

QString MappingCheck::reason() const
{
    switch (m_rule) {
    case Accepted:
        return QString();
    case SameColumn:
        return QStringLiteral("X and Y are the same column ('%1')").arg(m_column);
    case MissingColumn:
        return QStringLiteral("the dataset has no column '%1'").arg(m_column);
    case NotIntegral: {
        const QString where = QStringLiteral("row %1").arg(RasterSize::grouped(static_cast<quint64>(m_row) + 1));
        bool ok = false;
        const double number = m_value.toDouble(&ok);
        // An invalid QVariant is an empty cell, worded without a value or the grid hint.
        if (!m_value.isValid())
            return QStringLiteral("column %1 has empty cells (the first: %2)").arg(m_column, where);
        QString what;
        // A finite whole number that failed isIntegral lies outside int range, such as 3e9.
        // Anything else, like 2.5 or a text, is called not a whole number.
        if (ok && std::isfinite(number) && std::floor(number) == number)
            what = QStringLiteral("column %1 holds whole numbers beyond +-2,147,483,647 (the first: %2, %3)")
                       .arg(m_column, where, quotedValue(m_value));
        else
            what = QStringLiteral("column %1 holds values that are not whole numbers (the first: %2, %3)")
                       .arg(m_column, where, quotedValue(m_value));
        return what + QStringLiteral("; try Infer grid (--grid auto)");
    }
    case TooManyRows:
        return QStringLiteral("the dataset has more than %1 rows (%2)")
            .arg(RasterSize::grouped(rowLimit), RasterSize::grouped(m_rows));
    case RasterTooLarge:
        return m_raster.sentence(m_rows);
    }
    return QString();
}

QString MappingCheck::warningDetail() const
{
    return m_rule == RasterTooLarge ? m_raster.sentence(m_rows) : QString();
}

QString MappingCheck::nothingToMap(const Matrix& dataset, QString xColumn, QString yColumn, QString zColumn,
                                   bool leaveOutUnreadable)
{
    if (dataset.isNull() || dataset.rows() == 0)
        return QStringLiteral("the dataset has no rows");
    const MetadataTable& metadata = dataset.metadata();
    const QVector<QString> names = metadata.columnNames();
    if (names.isEmpty())
        return QStringLiteral("the dataset has no metadata columns");
    const quint64 rows = dataset.rows();
    // Missing names fall back to the first column, so X and Y may both become that column here.
    for (QString* name : {&xColumn, &yColumn, &zColumn}) {
        if (!names.contains(*name))
            *name = names.first();
    }
    for (const QString& column : {xColumn, yColumn}) {
        qint64 lo, hi;
        const MetadataTableColumn::Statistics statistics = metadata.statistics(names.indexOf(column));
        if (!coordinateRange(statistics, rows, leaveOutUnreadable, &lo, &hi))
            return QStringLiteral("column %1 holds no value that places a row on the map (every cell is empty, "
                                  "NaN or not a whole number)")
                .arg(column);
    }
    // A column named after a colour paints every row in it, whatever its cells.
    if (!QColor::isValidColor(zColumn)) {
        const MetadataTableColumn::Statistics statistics = metadata.statistics(names.indexOf(zColumn));
        // Cells beyond the row count are taken off the colourable count: 12 colourable among 15
        // cells with 10 rows leaves 7.
        const qint64 colourable = statistics.colourable() - qMax<qint64>(0, statistics.cells - qint64(rows));
        if (colourable <= 0)
            return QStringLiteral("column %1 holds no value to colour by (every cell is empty or not a finite number)")
                .arg(zColumn);
    }
    return QString();
}
