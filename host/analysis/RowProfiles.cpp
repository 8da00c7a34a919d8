/*
 * Reads spectra from the dataset's matrix. The constructor maps the leading row, keeps the columns
 * with a finite value there and orders them by that value, ascending. spectrum() and statistics()
 * then read each row through m_order, so their output follows that order. statistics() sorts and
 * deduplicates the rows, groups consecutive ones into runs of at most runRows, and maps each run
 * once. Welford's update is applied per wavenumber. Every mapping is unmapped after its values are
 * read.
 */
#include "host/analysis/RowProfiles.h"

#include "data/CommonException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Consecutive rows are read through one mapping, at most this many at a time.
constexpr qint64 runRows = 4096;

} // namespace

QVector<QPointF> RowProfiles::Statistics::meanPoints(double deviations) const
{
    QVector<QPointF> points;
    points.reserve(static_cast<int>(mean.size()));
    for (size_t k = 0; k < mean.size(); ++k) {
        // Wavenumbers with no finite value are skipped. `deviations` scales the deviation, so -1
        // gives mean minus deviation.
        if (counts[k] > 0)
            points.append(QPointF(wavenumbers[k], mean[k] + deviations * deviation[k]));
    }
    return points;
}

RowProfiles::RowProfiles(const Matrix& matrix)
    : m_matrix(matrix)
{
    const quint64 columns = matrix.isNull() ? 0 : matrix.columns();
    // A null matrix, or more columns than int can index, leaves m_order empty and isEmpty() true.
    if (columns == 0 || columns > quint64(std::numeric_limits<int>::max()))
        return;
    const float* header = matrix.mapLeadingRow();
    if (!header)
        return;
    for (int k = 0; k < int(columns); ++k) {
        // Columns whose header value is not finite cannot be placed on the axis and are dropped.
        if (std::isfinite(header[k]))
            m_order.push_back(k);
    }
    // The stable sort keeps equal wavenumbers in their column order.
    std::stable_sort(m_order.begin(), m_order.end(), [header](int a, int b) { return header[a] < header[b]; });
    for (int k : m_order)
        m_wavenumbers.push_back(double(header[k]));
}

QVector<QPointF> RowProfiles::spectrum(qint64 row) const
{
    QVector<QPointF> points;
    if (isEmpty())
        return points;
    // Row numbers in messages count from 1.
    if (row < 0 || quint64(row) >= m_matrix.rows())
        throw CommonException(QStringLiteral("the dataset has no row %1").arg(row + 1));
    float* values = m_matrix.mapRow(0, quint64(row));
    if (!values)
        throw CommonException(QStringLiteral("the spectrum of row %1 could not be read").arg(row + 1));
    points.reserve(int(m_order.size()));
    for (size_t i = 0; i < m_order.size(); ++i) {
        const float v = values[m_order[i]];
        if (std::isfinite(v))
            points.append(QPointF(m_wavenumbers[i], double(v)));
    }
    // The mapping is released once the finite values have been copied into points.
    m_matrix.unmap(values);
    return points;
}

RowProfiles::Statistics RowProfiles::statistics(std::vector<qint64> rows) const
{
    Statistics s;
    s.wavenumbers = m_wavenumbers;
    const size_t n = m_order.size();
    s.mean.assign(n, 0.0);
    s.deviation.assign(n, 0.0);
    s.counts.assign(n, 0);
    std::sort(rows.begin(), rows.end());
    // Sorting first lets unique remove the repeats, and lets runs of consecutive rows be found.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // After the sort only the first and last rows need a range check; the message names whichever
    // is out of range.
    if (!rows.empty() && (rows.front() < 0 || quint64(rows.back()) >= m_matrix.rows()))
        throw CommonException(
            QStringLiteral("the dataset has no row %1").arg((rows.front() < 0 ? rows.front() : rows.back()) + 1));
    s.rows = qint64(rows.size());

    // Welford's running mean and sum of squared deviations, per wavenumber: no cancellation
    // when the deviation is small beside the values.
    std::vector<double> squares(n, 0.0);
    const auto columns = qint64(m_matrix.columns());
    for (size_t i = 0; i < rows.size() && n > 0;) {
        // A run of consecutive rows goes through one mapping.
        size_t end = i + 1;
        // Rows {3, 4, 5, 9} give a run of 3 rows starting at 3, then a run of 1 row at 9.
        while (end < rows.size() && rows[end] == rows[end - 1] + 1 && qint64(end - i) < runRows)
            ++end;
        const qint64 first = rows[i];
        const qint64 count = qint64(end - i);
        // The run is mapped as count whole rows of `columns` floats, even though only the m_order
        // columns are read.
        float* values = m_matrix.mapRow(0, quint64(first), count * columns);
        if (!values)
            throw CommonException(
                QStringLiteral("the spectra of rows %1 to %2 could not be read").arg(first + 1).arg(first + count));
        for (qint64 r = 0; r < count; ++r) {
            const float* row = values + r * columns;
            for (size_t k = 0; k < n; ++k) {
                const double v = row[m_order[k]];
                if (!std::isfinite(v))
                    continue;
                const double delta = v - s.mean[k];
                // The count is raised before the division, so it counts the values including this
                // one.
                s.mean[k] += delta / double(++s.counts[k]);
                // The old delta times the distance to the new mean. For values 1 then 3, squares
                // reaches 2 and the mean reaches 2.
                squares[k] += delta * (v - s.mean[k]);
            }
        }
        m_matrix.unmap(values);
        i = end;
    }
    for (size_t k = 0; k < n; ++k) {
        if (s.counts[k] == 0)
            s.mean[k] = std::numeric_limits<double>::quiet_NaN();
        else if (s.counts[k] > 1)
            s.deviation[k] = std::sqrt(squares[k] / double(s.counts[k] - 1));
    }
    return s;
}
