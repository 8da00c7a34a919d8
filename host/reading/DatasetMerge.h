#pragma once

#include "data/Matrix.h"
#include "data/MetadataTableColumn.h"
#include "host/reading/TextPool.h"

#include <vector>

class ColumnBuilders;
struct DatasetLayout;

// Gathers parsed chunks, in file order, into the dataset: the metadata cells appended to the
// dataset's columns with each distinct text made a QString once per column, the spectral
// values written once, as they come, into the dataset's own numbers file at their rows'
// places, so that memory never holds them all. Used by one thread at a time.
class DatasetMerge
{
public:
    explicit DatasetMerge(const DatasetLayout& layout);
    ~DatasetMerge();
    DatasetMerge(const DatasetMerge&) = delete;
    DatasetMerge& operator=(const DatasetMerge&) = delete;

    // Makes the dataset, without rows yet, and opens its numbers file for writing; append()
    // and finish() do it when it was not done. Called on the thread that reads, so that the
    // dataset's metadata (a QObject) belongs to that thread and can be moved from it, not to a
    // helper that happens to merge the first chunk and ends.
    void start(const QString& fileName);

    // Room for about this many rows in the metadata columns (a guess: they grow past it).
    void reserve(qint64 rows);
    // Takes the cells of a chunk parsed to its end; the chunk's cells are left empty, their
    // storage kept for the chunk's next use. Throws CommonException (naming `fileName`) when
    // the spectral values cannot be written out.
    void append(ColumnBuilders& chunk, const QString& fileName);

    qint64 rows() const { return m_rows; }
    // What one row holds in memory once read, in bytes (the metadata cells).
    qint64 rowBytes() const;

    // The dataset: its rows as many as were appended, the columns named as the header names
    // them. Throws CommonException (naming `fileName`) when the numbers file cannot be written.
    Matrix finish(const QString& fileName);

private:
    const DatasetLayout& m_layout;
    qint64 m_rows = 0;
    Matrix m_matrix;      // from the first chunk on
    int m_numbersFd = -1; // the dataset's numbers file, written past its leading row
    std::vector<MetadataTableColumn> m_columns;
    // Per column: its distinct texts so far, numbered as in the column's pool, so a text
    // repeated across chunks is one QString; until the column shows itself to be mostly
    // distinct texts (ids), when looking them up would cost for nothing.
    std::vector<TextPool> m_pooled;
    std::vector<bool> m_sharing;
    std::vector<quint32> m_poolIndex;
};
