#pragma once

#include "data/MetadataTableColumn.h"
#include "host/reading/TextPool.h"

#include <QString>

#include <functional>
#include <vector>

struct DatasetLayout;

// The typed cells of one chunk of records, built on the thread that parses the chunk: per
// metadata column the cells (integers, doubles, texts numbered in the chunk's own pool of
// distinct texts) and the spectral values row after row, as the numbers file lays them out.
class ColumnBuilders
{
public:
    // Called every few thousand rows with the position reached; false stops the parse.
    using Tick = std::function<bool(const char*)>;

    // A field longer than `fieldBytes` is refused.
    ColumnBuilders(const DatasetLayout& layout, qint64 fieldBytes);

    // Ready for another chunk, as if new, keeping the storage that the cells had.
    void reset();

    // Parses the records of [begin, end). False when a record is refused (see failureLine and
    // failureReason) or when `tick` stopped the parse.
    bool parse(const char* begin, const char* end, const Tick& tick);
    // Why a field (or a record) longer than `limit` bytes is refused, in round units.
    static QString tooLongReason(qint64 limit, bool field);
    // Marks the chunk refused at its first line.
    void refuse(const QString& reason);

    qint64 rows() const { return m_rows; }
    // Line ends passed: all of the chunk's when it was parsed to its end.
    qint64 lines() const { return m_lines; }
    bool complete() const { return m_complete; }
    bool failed() const { return m_failed; }
    // 1-based within the chunk.
    qint64 failureLine() const { return m_failureLine; }
    const QString& failureReason() const { return m_failureReason; }

    std::vector<float>& numbers() { return m_numbers; }
    std::vector<MetadataTableColumn>& columns() { return m_columns; }
    std::vector<TextPool>& pools() { return m_pools; }

private:
    bool fail(qint64 line, const QString& reason);
    // The record at p read straight from its bytes when it is plain: no quotes, blanks, line
    // ends or non-ASCII texts, numbers that std::from_chars reads up to the delimiter. False
    // leaves p and the cells as they were, for the general parse to read the record.
    bool parsePlain(const char*& p, const char* end);

    const DatasetLayout& m_layout;
    qint64 m_fieldBytes;
    qint64 m_rows = 0;
    qint64 m_lines = 0;
    bool m_complete = false;
    bool m_failed = false;
    qint64 m_failureLine = 0;
    QString m_failureReason;
    std::vector<float> m_numbers;
    std::vector<MetadataTableColumn> m_columns;
    std::vector<TextPool> m_pools;
    // One plain record's metadata cells until the whole record is known to be plain.
    std::vector<MetadataTableColumn::Kind> m_kinds;
    std::vector<quint64> m_payloads;
};
