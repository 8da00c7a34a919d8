/*
 * Builds Matrix datasets for tests. Metadata arrives row by row and is stored one column at a
 * time. Optional spectra follow the wavenumber row in the numbers file. The grid helpers turn a z
 * function into one row per cell. peakMapCsv produces the same kind of data as delimited text, for
 * the host's reader.
 */
#include "tests/support/TestDatasets.h"

#include <cmath>
#include <vector>

Matrix TestDatasets::make(const QVector<QString>& columns, const QVector<QVector<QVariant>>& rows,
                          quint64 spectralColumns)
{
    // One matrix row per metadata row; spectralColumns is 0 when no spectra are wanted.
    Matrix matrix = Matrix::create(static_cast<quint64>(rows.size()), spectralColumns);
    for (int c = 0; c < columns.size(); ++c) {
        std::vector<QVariant> cells;
        cells.reserve(static_cast<size_t>(rows.size()));
        for (const QVector<QVariant>& row : rows)
            cells.push_back(c < row.size() ? row.at(c) : QVariant());
        matrix.metadata().setColumn(columns.at(c), std::move(cells));
    }
    return matrix;
}

Matrix TestDatasets::make(const QVector<QString>& columns, const QVector<QVector<QVariant>>& rows,
                          const std::vector<float>& wavenumbers, const std::vector<std::vector<float>>& spectra)
{
    Matrix matrix = make(columns, rows, wavenumbers.size());
    const quint64 width = wavenumbers.size();
    // The wavenumbers take the first width values, and row r's spectrum starts at (r + 1) * width.
    // With width 3, row 1 starts at 6.
    bool written = matrix.data()->writeValues(0, wavenumbers.data(), width);
    // Spectra past the row count are skipped. One of the wrong length makes written false, and the
    // short-circuit then stops all later writes.
    for (size_t r = 0; r < spectra.size() && r < static_cast<size_t>(rows.size()); ++r)
        written = written && spectra[r].size() == width
                  && matrix.data()->writeValues((r + 1) * width, spectra[r].data(), width);
    if (!written)
        qFatal("TestDatasets: the spectra could not be written");
    return matrix;
}

Matrix TestDatasets::grid(int width, int height, const std::function<double(int x, int y)>& z)
{
    QVector<QVector<QVariant>> rows;
    rows.reserve(width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double value = z(x, y);
            // Row order is y outer, x inner, so cell (x, y) is row y * width + x.
            rows.append({x, y, value, -value});
        }
    }
    return make({"x", "y", "z", "z2"}, rows);
}

Matrix TestDatasets::grid(int width, int height)
{
    // Cell (3, 2) gets z 2003.
    return grid(width, height, [](int x, int y) { return x + 1000.0 * y; });
}

Matrix TestDatasets::grid(int width, int height, double z)
{
    return grid(width, height, [z](int, int) { return z; });
}

QByteArray TestDatasets::peakMapCsv(int columns, int rows, double slope, double offset)
{
    QByteArray csv = "x,y,label";
    // Wavenumbers 1200, 1195, ..., 900, which gives 61 spectral columns.
    for (int w = 1200; w >= 900; w -= 5)
        csv += ',' + QByteArray::number(w);
    csv += '\n';
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ",spot";
            for (int w = 1200; w >= 900; w -= 5) {
                const double d = (w - 1050) / 15.0;
                // Only cell (3, 4) at wavenumber 1040 is NaN.
                const bool gap = x == 3 && y == 4 && w == 1040;
                // Peak height 1 + x at 1050 with a width of 15; at 1065, d is 1 and the peak part
                // is (1 + x) * exp(-0.5).
                const double value = (1.0 + x) * std::exp(-0.5 * d * d) + slope * w + offset;
                csv += ',' + (gap ? QByteArray("NaN") : QByteArray::number(value, 'g', 9));
            }
            csv += '\n';
        }
    }
    return csv;
}
