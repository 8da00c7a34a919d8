#pragma once

#include "data/AlgorithmOperation.h"
#include "data/Matrix.h"
#include "host/analysis/Band.h"

#include <QString>

#include <mutex>
#include <vector>

// Computes one value per dataset row from the spectral values inside a band of wavenumbers, to
// colour the map by: see Band::Method. The values come from the dataset's numbers file, the
// wavenumbers from its leading row. Runs as an operation on a pool thread (progress, stop),
// sharing the rows with free pool threads; the column is added on the metadata's own thread.
class BandColumn : public AlgorithmOperation
{
    Q_OBJECT
public:
    // The spectral columns inside a band, ordered by wavenumber.
    struct Selection
    {
        std::vector<int> columns;        // indices into a row of the numbers file
        std::vector<double> wavenumbers; // ascending, one per column
        int firstColumn = 0;             // the lowest index of `columns`
        int lastColumn = -1;             // the highest
    };

    struct Result
    {
        Band band;
        std::vector<double> values;  // one per row; NaN for a row without a finite value in the band
        qint64 rowsWithGaps = 0;     // rows with a value left out (NaN or infinite)
        qint64 rowsWithoutValue = 0; // of those, the rows with no finite value in the band at all
    };

    explicit BandColumn(QObject* parent = nullptr);
    ~BandColumn() override;

    void setMatrix(const Matrix& matrix);
    void setBand(const Band& band);
    // The last run's result: final once finished() was emitted by a run that did not fail.
    Result result() const;

    // Throws CommonException with a message for the user when the dataset has no spectral
    // column inside the band. A wavenumber is inside when it lies within the bounds rounded to
    // the numbers file's single precision, so a header of 1000.1 is inside a band from 1000.1.
    static Selection select(const Matrix& matrix, const Band& band);

    // One row's value from the band's values `y` (one per selected column, in wavenumber order
    // `x`, `count` of each). Values that are not finite are left out; NaN when none is left.
    // `hadGap`, when given, tells whether one was left out.
    static double evaluate(Band::Method method, const double* x, const double* y, int count, bool* hadGap = nullptr);

    // The whole computation on the calling thread and free pool threads, without progress.
    static Result compute(const Matrix& matrix, const Band& band);

    // Adds (or replaces) the column named after the band; on the thread that owns the
    // dataset's metadata, since its views hear of the change.
    static void addColumn(const Matrix& matrix, const Result& result);

    // What the user should know of the result ("NaN values inside the band were left out in 3
    // rows; 1 row has no value"), or an empty string.
    static QString report(const Result& result);

protected:
    void run() override;

private:
    class Rows;
    mutable std::mutex m_mutex; // guards the members below
    Matrix m_matrix;
    Band m_band;
    Result m_result;
};
