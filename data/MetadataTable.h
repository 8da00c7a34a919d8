#pragma once

#include "data/MetadataTableColumn.h"
#include "data/PlatformExport.h"

#include <QAbstractTableModel>
#include <QVarLengthArray>
#include <QVector>

#include <mutex>
#include <vector>

// The named per-row metadata columns of a dataset, as an item model. Cells are held column by
// column in compact typed form (see MetadataTableColumn); a column may be shorter than the row
// count, its missing cells read as invalid. Background computations read it while the GUI thread
// may read or grow it: the column list and the cells each have their own mutex (lock order:
// appending, columns, cells).
class PLATFORM_EXPORT MetadataTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit MetadataTable(QObject* parent = nullptr);
    ~MetadataTable() override;

    // Exact, case-sensitive look-up.
    bool hasColumn(const QString& name) const;
    // Index of the column named `name` with every ':' and ';' removed; appends it when missing.
    int columnIndex(QString name);
    // Writable cell, growing the table to hold it. The reference is only safe while no other
    // thread grows the table: background code reads through readRows() instead. The column
    // keeps its cells as QVariants from then on (more memory, same values).
    QVariant& cell(qint64 row, const QString& name);
    // A copy of the cell, invalid when the row or cell does not exist; never grows the table.
    // Throws CommonException "No such column" when no column has exactly this name.
    QVariant value(qint64 row, const QString& name) const;

    QVector<QString> columnNames() const;
    qint64 rows() const;

    // Host-side filling: appends a column with its cells (replacing a column of the same name).
    int setColumn(const QString& name, std::vector<QVariant> cells);
    int setColumn(const QString& name, MetadataTableColumn cells);
    // The effect of cell(row, column) for every row below `rows`, done in one step.
    void touchCells(int column, qint64 rows);

    // Calls f(row, cells) for rows [first, first + count) with the cells of the given columns,
    // all under the cell lock; cells beyond a column's end read as invalid. The pointers are
    // valid during the call only.
    template <typename F>
    void readRows(const QVector<int>& columns, qint64 first, qint64 count, F&& f) const
    {
        QVarLengthArray<const QVariant*, 8> cells(columns.size());
        QVarLengthArray<QVariant, 8> made(columns.size()); // cells of compact columns
        QVarLengthArray<const MetadataTableColumn*, 8> source(columns.size());
        std::lock_guard<std::mutex> lock(m_cellsMutex);
        for (int c = 0; c < columns.size(); ++c)
            source[c] = &m_cells[static_cast<size_t>(columns[c])];
        for (qint64 row = first; row < first + count; ++row) {
            for (int c = 0; c < columns.size(); ++c)
                cells[c] = source[c]->cellAt(row, made[c]);
            f(row, cells.constData());
        }
    }

    // Typed reads of cells [first, first + count) of one column under one lock, without making
    // QVariants for integer and double cells: out[i] is what QVariant::toLongLong() (0 for a
    // cell that does not convert), or toDouble(&ok[i]), gives for row first + i. Cells beyond
    // the column's end read as invalid.
    void readIntegers(int column, qint64 first, qint64 count, qint64* out) const;
    void readReals(int column, qint64 first, qint64 count, double* out, bool* ok = nullptr) const;
    // The cells as raster coordinates (see MetadataTableColumn::readCoordinates), typed and
    // without QVariants, under one lock.
    void readCoordinates(int column, qint64 first, qint64 count, qint64* out, bool* defined,
                         bool leaveOutUnreadable = false) const;
    // What the column holds (see MetadataTableColumn::Statistics), without a pass over its cells
    // unless they were written through cell() since the last question. Cells the table has beyond
    // the column's end are counted as empty.
    MetadataTableColumn::Statistics statistics(int column) const;
    // When the cells [first, first + count) of both columns are all 64-bit integers, calls
    // f(x, y) with them in place, under the cell lock, and returns true; otherwise returns false
    // without calling f. The pointers are valid during the call only, and f should be quick:
    // the table waits for it.
    template <typename F>
    bool readIntegerPairsInPlace(int xColumn, int yColumn, qint64 first, qint64 count, F&& f) const
    {
        std::lock_guard<std::mutex> lock(m_cellsMutex);
        const qint64* x = m_cells.at(static_cast<size_t>(xColumn)).integersInPlace(first, count);
        const qint64* y = x ? m_cells.at(static_cast<size_t>(yColumn)).integersInPlace(first, count) : nullptr;
        if (!y)
            return false;
        f(x, y);
        return true;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int findColumn(const QString& name) const; // needs m_columnsMutex
    int appendColumn(const QString& name);
    // Views hear of changes only on the table's own thread (models signal on their thread). A
    // change made on another thread (a computation adding a column it reads) is told to them
    // afterwards as a reset, queued to the table's thread.
    bool onOwnThread() const;
    void resetViewsLater();

    // Serialises look-up-and-append, so two threads creating one column add it once. Recursive:
    // a view may ask for a column while it is told about a new one.
    std::recursive_mutex m_appendMutex;
    mutable std::mutex m_columnsMutex; // guards m_names
    QVector<QString> m_names;
    mutable std::mutex m_cellsMutex;          // guards m_cells and m_rows
    std::vector<MetadataTableColumn> m_cells; // [column]
    qint64 m_rows = 0;
};
