#pragma once

#include "data/MetadataTable.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <limits>
#include <optional>

// How the mapping reads metadata: columns by their exact names, and numbers out of cells.
// Header only: the readers run once or twice per dataset row and must inline.
namespace MetadataValues {

// The index of the column named exactly `name`, or -1. The table's own look-up drops ':' and ';'
// from names, which would read another column (or a new, empty one) for a name like "x:um".
inline int existingColumn(const MetadataTable& table, const QString& name)
{
    // Columns are only ever appended, so the index stays valid after the list is copied.
    return table.columnNames().indexOf(name);
}

// existingColumn(), falling back to the table's creating look-up when no column has exactly
// this name (which adds the column, as reading a cell by that name does).
inline int columnForReading(MetadataTable& table, const QString& name)
{
    const int index = existingColumn(table, name);
    return index >= 0 ? index : table.columnIndex(name);
}

// The number readers run for every row of a dataset, and QVariant's generic conversion costs
// about a third of the raster mapping's time. So the types a dataset holds numbers in are read
// straight from the variant's storage: Qt 5 keeps these types unshared in the data_ptr() union
// (type id in `type`), which is internal layout, not API. The public route, userType() and
// value<T>(), measured a third slower on the mapping benchmark. Every other type goes through
// QVariant's own conversion.
inline double toDouble(const QVariant& value, bool* ok)
{
    const QVariant::Private& d = value.data_ptr();
    if (!d.is_shared) {
        switch (d.type) {
        case QMetaType::Double:
            *ok = true;
            return d.data.d;
        case QMetaType::LongLong:
            *ok = true;
            return static_cast<double>(d.data.ll);
        case QMetaType::Int:
            *ok = true;
            return d.data.i;
        default:
            break;
        }
    }
    return value.toDouble(ok);
}

inline double toDouble(const QVariant& value)
{
    bool ok;
    return toDouble(value, &ok);
}

// A double as a 64-bit cell coordinate: rounded as QVariant::toLongLong() rounds (to the
// nearest, halves upwards), saturated beyond the 64-bit range instead of wrapping. NaN has no
// place on the raster.
inline std::optional<qint64> toCoordinate(double value)
{
    // Within +-2^62 the rounding cannot overflow; beyond it every double is an integer already.
    constexpr double safe = 4611686018427387904.0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (std::isnan(value))
        return std::nullopt;
    if (value >= -safe && value <= safe)
        return qRound64(value);
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(value);
}

// A cell as a 64-bit coordinate. Integers keep their exact value, which a double could not hold
// beyond 2^53; doubles go through toCoordinate(double); other cells convert as
// QVariant::toLongLong() converts them, where a value that does not convert counts as 0 (or has
// no place, with `leaveOutUnreadable`). Read like toDouble() above.
inline std::optional<qint64> toCoordinate(const QVariant& value, bool leaveOutUnreadable = false)
{
    const QVariant::Private& d = value.data_ptr();
    if (!d.is_shared) {
        switch (d.type) {
        case QMetaType::LongLong:
            return d.data.ll;
        case QMetaType::Int:
            return d.data.i;
        case QMetaType::ULongLong: {
            constexpr auto max = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
            return d.data.ull > max ? std::numeric_limits<qint64>::max() : static_cast<qint64>(d.data.ull);
        }
        case QMetaType::Double:
            return toCoordinate(d.data.d);
        case QMetaType::Float:
            return toCoordinate(static_cast<double>(d.data.f));
        default:
            break;
        }
    }
    if (!leaveOutUnreadable)
        return value.toLongLong();
    // Empty cells and values that do not read as whole numbers have no place either.
    bool ok = false;
    const qint64 coordinate = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(coordinate) : std::nullopt;
}

} // namespace MetadataValues
