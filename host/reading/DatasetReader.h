#pragma once

#include "data/Matrix.h"

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <limits>

class ByteSource;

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

    // What one read may take.
    struct Limits
    {
        // A longer field is refused with its line (a text cell becomes a QString, sized by int).
        qint64 fieldBytes = std::numeric_limits<int>::max();
        // A longer record is refused with its line.
        qint64 recordBytes = qint64(4) << 30;
        // The cells held at most, in bytes; 0 means the machine's physical memory.
        qint64 memoryBytes = 0;
        // How long a FIFO that no program writes to is waited for before it counts as ended.
        int firstByteWaitMs = 5000;
        // Bytes parsed as one piece; 0 chooses by the file's size.
        qint64 chunkBytes = 0;
    };

    // Throws CommonException naming the file, the line and the reason, or Cancelled once `cancel`
    // becomes true; never returns a partly filled dataset. The file is read with plain reads
    // (a file that changes meanwhile is an error) and parsed in parallel as it is read; pipes,
    // FIFOs and devices are read as streams.
    static Matrix read(const QString& fileName, const Progress& progress = Progress(),
                       const std::atomic<bool>* cancel = nullptr);
    static Matrix read(const QString& fileName, const Progress& progress, const std::atomic<bool>* cancel,
                       const Limits& limits);
    // The same from any source of bytes; `fileName` names it in messages.
    static Matrix read(ByteSource& source, const QString& fileName, const Progress& progress,
                       const std::atomic<bool>* cancel, const Limits& limits);
};
