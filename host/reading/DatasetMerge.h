#pragma once

#include "data/Matrix.h"
#include "data/MetadataTableColumn.h"
#include "host/reading/TextPool.h"

#include <QTemporaryFile>

#include <memory>
#include <vector>

class ColumnBuilders;
struct DatasetLayout;

// Gathers parsed chunks, in file order, into the dataset: the metadata cells appended to the
// dataset's columns with each distinct text made a QString once per column, the spectral
// values written out as they come, laid out as the dataset's numbers file wants them, so that
// memory never holds them all. Used by one thread at a time.
class DatasetMerge
{
public:
    explicit DatasetMerge(const DatasetLayout& layout);

    // Room for about this many rows in the metadata columns (a guess: they grow past it).
    void reserve(qint64 rows);
    // Takes the cells of a chunk parsed to its end; the chunk is left empty. Throws
    // CommonException (naming `fileName`) when the spectral values cannot be written out.
    void append(ColumnBuilders& chunk, const QString& fileName);

    qint64 rows() const { return m_rows; }
    // What one row holds in memory once read, in bytes (the metadata cells).
    qint64 rowBytes() const;

    // The dataset: the numbers file written from the blocks, the columns named as the header
    // names them. Throws CommonException (naming `fileName`) when the numbers file cannot be
    // written.
    Matrix finish(const QString& fileName);

private:
    const DatasetLayout& m_layout;
    qint64 m_rows = 0;
    std::unique_ptr<QTemporaryFile> m_numbers; // the rows' spectral values, row after row
    qint64 m_numbersBytes = 0;
    std::vector<MetadataTableColumn> m_columns;
    // Per column: its distinct texts so far, numbered as in the column's pool, so a text
    // repeated across chunks is one QString; until the column shows itself to be mostly
    // distinct texts (ids), when looking them up would cost for nothing.
    std::vector<TextPool> m_pooled;
    std::vector<bool> m_sharing;
    std::vector<quint32> m_poolIndex;
};
