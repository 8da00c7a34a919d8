#pragma once

#include "data/Matrix.h"

#include <QByteArray>
#include <QVariant>
#include <QVector>

#include <functional>
#include <vector>

// Small in-memory datasets for tests: metadata given row by row, no spectral values unless asked.
struct TestDatasets
{
    static Matrix make(const QVector<QString>& columns, const QVector<QVector<QVariant>>& rows,
                       quint64 spectralColumns = 0);
    // The same with spectral values: the header's wavenumbers and one spectrum per row (each as
    // long as `wavenumbers`), written to the numbers file.
    static Matrix make(const QVector<QString>& columns, const QVector<QVector<QVariant>>& rows,
                       const std::vector<float>& wavenumbers, const std::vector<std::vector<float>>& spectra);
    // A width x height grid with one row per cell, row by row: columns x, y, z = z(x, y) and
    // z2 = -z.
    static Matrix grid(int width, int height, const std::function<double(int x, int y)>& z);
    // The same with z = x + 1000 y, so every cell's value names it.
    static Matrix grid(int width, int height);
    // The same with one z in every cell.
    static Matrix grid(int width, int height, double z);

    // A dataset file of columns x rows cells (x, y, a text "label") whose spectra, from
    // wavenumber 1200 down to 900 in steps of 5, carry a Gaussian peak at 1050 of height 1 + x
    // over a background of `slope` * wavenumber + `offset`, with one NaN inside the band
    // 1000-1100 in the row of cell (3, 4).
    static QByteArray peakMapCsv(int columns, int rows, double slope, double offset);
};
