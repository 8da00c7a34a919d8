/*
 * Keeps the named metadata columns of a dataset behind a Qt table model, with one
 * MetadataTableColumn per name in m_cells at the same index as the name in m_names. Every writer
 * (columnIndex, cell, setColumn) goes through appendColumn first. cell and touchCells then grow a
 * column and the shared row count m_rows, while the typed reads and statistics hand off to the
 * column under the cell lock. Views are told of changes directly on the object's own thread, and
 * through a queued reset from any other thread. Locks are taken in the order append, columns,
 * cells, and neither the column lock nor the cell lock is held while a begin or end notice goes
 * out.
 */
#include "data/MetadataTable.h"

#include "data/CommonException.h"

#include <QThread>

#include <limits>

MetadataTable::MetadataTable(QObject* parent)
    : QAbstractTableModel(parent)
{
}

MetadataTable::~MetadataTable() = default;

// Exact match by a linear scan of the names, -1 when none matches. Names stay unique because every
// append repeats this look-up under the append lock.
int MetadataTable::findColumn(const QString& name) const
{
    return m_names.indexOf(name);
}

bool MetadataTable::hasColumn(const QString& name) const
{
    std::lock_guard<std::mutex> lock(m_columnsMutex);
    return findColumn(name) >= 0;
}

// A known name returns at once under the column lock alone, so the common case never waits on the
// append lock; only a missing name takes the path below.
int MetadataTable::appendColumn(const QString& name)
{
    {
        std::lock_guard<std::mutex> lock(m_columnsMutex);
        const int index = findColumn(name);
        if (index >= 0)
            return index;
    }
    // Another thread may append the same column between the look-up above and the append below:
    // look again while holding the append lock.
    std::lock_guard<std::recursive_mutex> appendLock(m_appendMutex);
    int index;
    {
        std::lock_guard<std::mutex> lock(m_columnsMutex);
        index = findColumn(name);
        if (index >= 0)
            return index;
        // Index announced to views: appends are serialised by m_appendMutex, so no other column
        // can take this slot before the append below.
        index = m_names.size();
    }
    // Decided once so that the begin and end notices always pair up; a call from another thread
    // gets a queued reset instead.
    const bool notify = onOwnThread();
    // Views react to the notification by reading the model, so no lock is held around it.
    if (notify)
        beginInsertColumns(QModelIndex(), index, index);
    {
        std::lock_guard<std::mutex> columnsLock(m_columnsMutex);
        std::lock_guard<std::mutex> cellsLock(m_cellsMutex);
        // Read again under the lock that guards the append itself, so the returned index is the
        // slot the name really went into.
        index = m_names.size();
        m_names.append(name);
        // Keeps m_cells parallel to m_names: the new column starts with no cells, and all its rows
        // up to m_rows read as invalid.
        m_cells.emplace_back();
    }
    if (notify)
        endInsertColumns();
    else
        resetViewsLater();
    return index;
}

// The name is taken by value, so the stripping changes only this copy; for example "a:b;c" is
// looked up, and appended if missing, as "abc".
int MetadataTable::columnIndex(QString name)
{
    name.remove(QLatin1Char(':')).remove(QLatin1Char(';'));
    return appendColumn(name);
}

QVariant& MetadataTable::cell(qint64 row, const QString& name)
{
    const int index = columnIndex(name);
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    // variants() turns a compact column into QVariant form for good and marks its statistics for
    // recounting, since the caller may write through the returned reference.
    std::vector<QVariant>& column = m_cells[static_cast<size_t>(index)].variants();
    // Example: row 9 in a column of 4 cells resizes it to 10 with the new cells invalid, and
    // m_rows rises to 10 if it was lower.
    if (row >= static_cast<qint64>(column.size()))
        column.resize(static_cast<size_t>(row) + 1);
    if (row >= m_rows)
        m_rows = row + 1;
    return column[static_cast<size_t>(row)];
}

QVariant MetadataTable::value(qint64 row, const QString& name) const
{
    int index;
    {
        std::lock_guard<std::mutex> lock(m_columnsMutex);
        index = findColumn(name);
    }
    // Unlike cell(), no stripping of ':' and ';' and no append: only an exact name is found.
    if (index < 0)
        throw CommonException(QStringLiteral("No such column"));
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    // A negative row or a row past the column's end comes back as an invalid QVariant.
    return m_cells[static_cast<size_t>(index)].value(row);
}

QVector<QString> MetadataTable::columnNames() const
{
    std::lock_guard<std::mutex> lock(m_columnsMutex);
    return m_names;
}

qint64 MetadataTable::rows() const
{
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    return m_rows;
}

int MetadataTable::setColumn(const QString& name, std::vector<QVariant> cells)
{
    return setColumn(name, MetadataTableColumn::fromVariants(std::move(cells)));
}

int MetadataTable::setColumn(const QString& name, MetadataTableColumn cells)
{
    // An existing column of the same name keeps its index and has all its cells replaced.
    const int column = appendColumn(name);
    const qint64 length = cells.size();
    // Views hear of the rows the column adds and of the cells it replaces; as everywhere, no
    // lock is held around the notices.
    const int before = rowCount();
    // Row counts are clamped to int for the model API. Example: with 100 rows and a 150-cell
    // column, rows 100 to 149 are announced as inserted and rows 0 to 99 of the column as changed.
    const int after = static_cast<int>(qMin<qint64>(length, std::numeric_limits<int>::max()));
    const bool growing = after > before;
    if (growing)
        beginInsertRows(QModelIndex(), before, after - 1);
    {
        std::lock_guard<std::mutex> lock(m_cellsMutex);
        m_cells[static_cast<size_t>(column)] = std::move(cells);
        // m_rows only grows: a column shorter than the table leaves the row count as is, and its
        // missing rows read as invalid.
        if (length > m_rows)
            m_rows = length;
    }
    if (growing)
        endInsertRows();
    // The changed range covers only rows that existed before, since the insert notice already
    // covered the new ones.
    if (before > 0)
        emit dataChanged(index(0, column), index(before - 1, column));
    return column;
}

void MetadataTable::touchCells(int column, qint64 rows)
{
    bool grown = false;
    {
        std::lock_guard<std::mutex> lock(m_cellsMutex);
        // at() throws std::out_of_range for a column index the table does not have; grow() never
        // shrinks the column.
        m_cells.at(static_cast<size_t>(column)).grow(rows);
        if (rows > m_rows) {
            m_rows = rows;
            grown = true;
        }
    }
    // More rows: told as a reset, also on the table's own thread (the rows were added before the
    // notice could go out, which a reset allows).
    if (grown) {
        if (onOwnThread()) {
            beginResetModel();
            endResetModel();
        } else {
            resetViewsLater();
        }
    }
}

bool MetadataTable::onOwnThread() const
{
    return QThread::currentThread() == thread();
}

void MetadataTable::resetViewsLater()
{
    // Queued to this object's thread, the lambda runs there later, and views then reread
    // everything, covering any rows or columns added from another thread in the meantime.
    QMetaObject::invokeMethod(
        this,
        [this] {
            beginResetModel();
            endResetModel();
        },
        Qt::QueuedConnection);
}

void MetadataTable::readIntegers(int column, qint64 first, qint64 count, qint64* out) const
{
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    // Each typed read holds the cell lock over the whole range, so no concurrent setColumn or
    // growth moves the column's storage while it is being read.
    m_cells.at(static_cast<size_t>(column)).readIntegers(first, count, out);
}

void MetadataTable::readReals(int column, qint64 first, qint64 count, double* out, bool* ok) const
{
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    m_cells.at(static_cast<size_t>(column)).readReals(first, count, out, ok);
}

void MetadataTable::readCoordinates(int column, qint64 first, qint64 count, qint64* out, bool* defined,
                                    bool leaveOutUnreadable) const
{
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    m_cells.at(static_cast<size_t>(column)).readCoordinates(first, count, out, defined, leaveOutUnreadable);
}

MetadataTableColumn::Statistics MetadataTable::statistics(int column) const
{
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    MetadataTableColumn::Statistics statistics = m_cells.at(static_cast<size_t>(column)).statistics();
    // Adjusts a copy, not the column's own counts. Example: a column of 80 cells in a 100-row
    // table reports 20 more empty cells and 100 cells in all.
    if (statistics.cells < m_rows) {
        statistics.empty += m_rows - statistics.cells;
        statistics.cells = m_rows;
    }
    return statistics;
}

int MetadataTable::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // A table longer than INT_MAX rows shows only its first INT_MAX rows in views.
    return static_cast<int>(qMin<qint64>(rows(), std::numeric_limits<int>::max()));
}

int MetadataTable::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    std::lock_guard<std::mutex> lock(m_columnsMutex);
    return m_names.size();
}

QVariant MetadataTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    std::lock_guard<std::mutex> lock(m_cellsMutex);
    // A column index the cell vector does not hold reads as invalid rather than indexing past the
    // end.
    if (index.column() >= static_cast<int>(m_cells.size()))
        return QVariant();
    // Edit and display roles give the same value; rows past the column's end read as invalid.
    return m_cells[static_cast<size_t>(index.column())].value(index.row());
}

QVariant MetadataTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    std::lock_guard<std::mutex> lock(m_columnsMutex);
    if (section < 0 || section >= m_names.size())
        return QVariant();
    return m_names.at(section);
}
