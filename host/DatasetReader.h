#pragma once

#include "data/Matrix.h"

#include <QString>

// Reads a dataset from a delimited text file (comma, semicolon or tab; quoted fields). The first
// row is the header: columns whose header is a number (a wavenumber such as 1001.5) hold the
// spectral values, their headers form the leading row; every other column is metadata, each
// cell an integer, a floating-point number or text as it parses, an empty cell invalid.
class DatasetReader
{
public:
    // Throws CommonException naming the file, the line and the reason; never returns a
    // partly filled dataset.
    static Matrix read(const QString& fileName);
};
