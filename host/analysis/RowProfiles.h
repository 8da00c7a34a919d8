#pragma once

#include "data/Matrix.h"

#include <QPointF>
#include <QVector>

#include <vector>

// The spectra of dataset rows, read from the dataset's numbers file, as points for a line plot:
// x the column's wavenumber from the header (ascending, whatever the columns' order), y the
// value. One row's spectrum, or the mean and standard deviation of a set of rows.
class RowProfiles
{
public:
    struct Statistics
    {
        qint64 rows = 0;                 // the rows taken
        std::vector<double> wavenumbers; // ascending
        std::vector<double> mean;        // per wavenumber; NaN where no row has a finite value
        std::vector<double> deviation;   // sample standard deviation; 0 from a single value
        std::vector<qint64> counts;      // finite values per wavenumber

        // The mean, mean - deviation and mean + deviation as line points, where defined.
        QVector<QPointF> meanPoints(double deviations = 0.0) const;
    };

    explicit RowProfiles(const Matrix& matrix);

    // The dataset has no spectral columns (or their wavenumbers cannot be read).
    bool isEmpty() const { return m_order.empty(); }
    const std::vector<double>& wavenumbers() const { return m_wavenumbers; }

    // The row's spectrum; values that are not finite are left out, as a line cannot pass them.
    // Throws CommonException for a row outside the dataset or values that cannot be read.
    QVector<QPointF> spectrum(qint64 row) const;
    // Mean and deviation per wavenumber over the rows (any order, repeats count once); values
    // that are not finite are left out of their wavenumber. Throws as spectrum() does.
    Statistics statistics(std::vector<qint64> rows) const;

private:
    Matrix m_matrix;
    std::vector<int> m_order;          // column indices by ascending wavenumber
    std::vector<double> m_wavenumbers; // in that order
};
