#pragma once

#include "data/Matrix.h"

#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// Writes rows of a dataset as delimited text with the columns of the file it was read from: the
// same header, metadata and spectral columns in the file's order and with its delimiter; values
// as read, so that reading the file back gives them again: numbers in the shortest text that
// reads back equal (a floating-point metadata value keeps a point, so it stays one), texts quoted
// where the reader would split or trim them, an empty metadata cell empty and a spectral value
// that is not a number as NaN. Columns added since the file was read are not written. A dataset
// not read from a file is written as its metadata columns, then its spectral columns headed by
// their wavenumbers, with commas.
class DatasetWriter
{
public:
    // Fraction done, from 0 to 1, called on the writing thread.
    using Progress = std::function<void(double)>;

    // Throws CommonException naming the file and the reason, or AlgorithmOperationStopped once
    // `cancel` becomes true; either way the file is left as it was (nothing half-written).
    // `rows` are written in the order given.
    static void write(const Matrix& matrix, const std::vector<qint64>& rows, const QString& fileName,
                      const Progress& progress = Progress(), const std::atomic<bool>* cancel = nullptr);

    // The texts of single cells as written, appended to `out`.
    static void appendReal(std::string& out, double value);
    static void appendSpectral(std::string& out, float value);
    static void appendText(std::string& out, const QString& text, char delimiter);
};
