#pragma once

#include "data/Matrix.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>

// Reads a dataset from a delimited text file (comma, semicolon or tab; quoted fields). The first
// row is the header: columns whose header is a number (a wavenumber such as 1001.5) hold the
// spectral values, their headers form the leading row; every other column is metadata, each
// cell an integer, a floating-point number or text as it parses, an empty cell invalid. In a
// semicolon-separated file a number may have a decimal comma (1001,5).
class DatasetReader
{
public:
    // Thrown by read() when the cancel flag was raised; nothing was filled.
    class Cancelled : public std::exception
    {
    public:
        const char* what() const noexcept override;
    };

    // Fraction done, from 0 to 1, called on the thread that called read().
    using Progress = std::function<void(double)>;

    // Throws CommonException naming the file, the line and the reason, or Cancelled once `cancel`
    // becomes true; never returns a partly filled dataset. Regular files are mapped and parsed
    // in parallel; pipes and files of unknown size are read to their end first.
    static Matrix read(const QString& fileName, const Progress& progress = Progress(),
                       const std::atomic<bool>* cancel = nullptr);
};
