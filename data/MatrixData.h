#pragma once

#include "data/MetadataTable.h"
#include "data/PlatformExport.h"

#include <QTemporaryFile>

#include <mutex>
#include <vector>

// The dataset behind a Matrix: the shape, the metadata and the numbers file. The numbers file
// holds 32-bit floats in machine byte order without a header: one leading row of `columns`
// values shared by all rows, then the data rows, so value k of row r is at byte
// 4 * (k + (r + 1) * columns).
class PLATFORM_EXPORT MatrixData
{
public:
    // Creates the numbers file, zero-filled, in a temporary file; throws std::runtime_error when
    // it cannot be created or sized.
    MatrixData(quint64 rows, quint64 columns);
    ~MatrixData();

    MatrixData(const MatrixData&) = delete;
    MatrixData& operator=(const MatrixData&) = delete;

    quint64 rows() const { return m_rows; }
    quint64 columns() const { return m_columns; }
    MetadataTable& metadata() { return m_metadata; }
    QString numbersFileName() const;

    float* mapLeadingRow();
    // count -1 means the whole row from `first`.
    float* mapRow(quint64 first, quint64 row, qint64 count = -1);
    void unmap(float* pointer);
    // Writes `count` values starting at value index `firstValue` of the file (the leading row
    // starts at 0, row r at (r + 1) * columns); false when the file refuses.
    bool writeValues(quint64 firstValue, const float* values, quint64 count);
    // Sets the number of rows and sizes the numbers file to hold them, for a dataset being
    // filled (its rows written through the file's name) before any of its rows is mapped;
    // false when the file cannot be sized.
    bool setRows(quint64 rows);

    // How the file the dataset was read from laid out its columns, so that rows can be written
    // out as they came: the delimiter and, in the file's order, each column's header text and
    // whether it held spectral values (the numbers file's next value of a row) or metadata (the
    // column of that name). Empty for a dataset that was not read from a file.
    struct FileColumns
    {
        char delimiter = ',';
        std::vector<QString> names;
        std::vector<bool> spectral;
    };
    void setFileColumns(FileColumns columns);
    FileColumns fileColumns() const;

private:
    quint64 m_rows;
    quint64 m_columns;
    MetadataTable m_metadata;

    mutable std::mutex m_mutex; // guards the file, the mappings and the file's columns
    QTemporaryFile m_file;
    uchar* m_leadingRow = nullptr;
    qint64 m_leadingRowLength = 0;
    QVector<uchar*> m_mappings; // one entry per mapRow call, repeated pointers included
    FileColumns m_fileColumns;
};
