/*
 * Works out raster spans, cell counts and byte estimates from coordinate bounds in unsigned 64-bit
 * arithmetic, and words them for messages. of() and ofGrid() build a size. cells() and bytes()
 * multiply with saturation at the largest quint64, while bytesText() multiplies in floating point,
 * so a saturated side still counts as its true 2^64. Every text uses English digit grouping,
 * whatever the system locale.
 */
#include "data/RasterSize.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

constexpr quint64 maxCount = std::numeric_limits<quint64>::max();

// The number of integer coordinates from lo to hi, computed unsigned: the difference of two
// 64-bit values may not fit a signed one. All 2^64 coordinates saturate.
quint64 span(qint64 lo, qint64 hi, bool* saturated)
{
    *saturated = false;
    if (lo > hi)
        return 0;
    // Unsigned subtraction wraps modulo 2^64, so the distance comes out exact even where hi - lo
    // overflows qint64: lo = -2, hi = 3 gives 5.
    const quint64 difference = static_cast<quint64>(hi) - static_cast<quint64>(lo);
    // Only the full qint64 range reaches this difference; adding 1 would wrap to 0, so the side is
    // capped and flagged instead.
    if (difference == maxCount) {
        *saturated = true;
        return maxCount;
    }
    return difference + 1;
}

quint64 saturatingProduct(quint64 a, quint64 b)
{
    // Tests for overflow without multiplying: with a = 2^32, any b above 2^32 - 1 saturates. When
    // a is 0 the division is skipped and the product is 0.
    if (a != 0 && b > maxCount / a)
        return maxCount;
    return a * b;
}

double exactSide(quint64 side, bool saturated)
{
    // A saturated side stands for 2^64, which a double holds exactly.
    return saturated ? 18446744073709551616.0 : static_cast<double>(side);
}

} // namespace

RasterSize RasterSize::of(qint64 minX, qint64 maxX, qint64 minY, qint64 maxY)
{
    RasterSize size;
    size.m_width = span(minX, maxX, &size.m_widthSaturated);
    size.m_height = span(minY, maxY, &size.m_heightSaturated);
    // Resetting also clears a saturation flag set on the other axis, so an empty size is the
    // default one.
    if (size.isEmpty())
        size = RasterSize();
    return size;
}

RasterSize RasterSize::ofGrid(qint64 width, qint64 height)
{
    RasterSize size;
    // Both sides must be positive, or neither is kept: a 5 x 0 grid has width 0 too.
    if (width > 0 && height > 0) {
        size.m_width = static_cast<quint64>(width);
        size.m_height = static_cast<quint64>(height);
    }
    return size;
}

quint64 RasterSize::cells() const
{
    return saturatingProduct(m_width, m_height);
}

quint64 RasterSize::bytes() const
{
    return saturatingProduct(cells(), bytesPerCell);
}

bool RasterSize::fitsInt() const
{
    const auto intMax = static_cast<quint64>(std::numeric_limits<int>::max());
    return !m_widthSaturated && !m_heightSaturated && m_width <= intMax && m_height <= intMax;
}

QString RasterSize::grouped(quint64 value)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(static_cast<qulonglong>(value));
}

QString RasterSize::cellsText() const
{
    const auto side = [](quint64 value, bool saturated) {
        // A saturated side is 2^64, one more than quint64 can hold, so its text is written out.
        return saturated ? QStringLiteral("18,446,744,073,709,551,616") : grouped(value);
    };
    return QStringLiteral("%1 x %2 cells").arg(side(m_width, m_widthSaturated), side(m_height, m_heightSaturated));
}

QString RasterSize::bytesText() const
{
    double bytes = exactSide(m_width, m_widthSaturated) * exactSide(m_height, m_heightSaturated)
                   * static_cast<double>(bytesPerCell);
    static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    int unit = 0;
    // Steps in decimal thousands at most eight times, so YB is the last unit and anything larger
    // stays above 1000 in it.
    while (bytes >= 1000.0 && unit < 8) {
        bytes /= 1000.0;
        ++unit;
    }
    // Two significant figures: an estimate should not look more exact than it is.
    const double magnitude = bytes >= 100.0 ? 10.0 : (bytes >= 10.0 ? 1.0 : 0.1);
    // For a 6,001 x 6,001 raster: 612,204,017 bytes, three divisions give 612.2 MB, the magnitude
    // is 10, and the result rounds to 610 MB.
    const double rounded = std::round(bytes / magnitude) * magnitude;
    // Only the last unit can leave a million or more, which is then printed with two significant
    // digits in 'g' form.
    const QString number =
        rounded >= 1e6
            ? QString::number(rounded, 'g', 2)
            : QLocale(QLocale::English, QLocale::UnitedStates).toString(rounded, 'f', magnitude < 1.0 ? 1 : 0);
    return QStringLiteral("about %1 %2").arg(number, QLatin1String(units[unit]));
}

QString RasterSize::sentence(quint64 rows) const
{
    return QStringLiteral("The rows span %1 (%2) for %3 %4.")
        .arg(cellsText(), bytesText(), grouped(rows), rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
}
