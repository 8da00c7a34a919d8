#pragma once

#include "data/PlatformExport.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

// One metadata column. Cells are kept compactly, one kind byte and eight payload bytes each
// (32-bit and 64-bit integers, doubles, or an index into a pool of shared strings, so a text
// repeated on a million rows is held once), and handed out as QVariants on demand. A column whose
// cells someone wants to write in place, or that holds other types, keeps QVariants instead.
// Not thread-safe: MetadataTable guards its columns.
class PLATFORM_EXPORT MetadataTableColumn
{
public:
    enum Kind : quint8 { Invalid, Int, LongLong, Double, Text };

    MetadataTableColumn() = default;
    // Compact when every cell is invalid, int, qlonglong, double or QString.
    static MetadataTableColumn fromVariants(std::vector<QVariant> cells);

    qint64 size() const;
    bool isCompact() const { return m_compact; }

    // A copy of the cell; invalid beyond the end.
    QVariant value(qint64 row) const;
    // The stored QVariant of a column that is not compact, null for compact columns and beyond
    // the end.
    const QVariant* storedCell(qint64 row) const
    {
        return !m_compact && row >= 0 && row < size() ? &m_variants[static_cast<size_t>(row)] : nullptr;
    }
    // QVariant::toLongLong() and toDouble(&ok) of the cell, without making the QVariant for the
    // compact kinds.
    qint64 integerAt(qint64 row) const;
    double realAt(qint64 row, bool* ok) const;

    // Grows the column to `rows` cells (new ones invalid); never shrinks it.
    void grow(qint64 rows);
    // The cells as QVariants, to be written in place; the column keeps that form from now on.
    std::vector<QVariant>& variants();

    // Compact filling (the column must be compact).
    void reserve(qint64 rows);
    void appendInvalid() { appendCell(Invalid, 0); }
    void appendInteger(qint64 value);
    void appendDouble(double value);
    // Adds a text to the pool without a look-up and returns its index for appendText().
    quint32 addText(const QString& text);
    void appendText(quint32 poolIndex) { appendCell(Text, poolIndex); }
    int textCount() const { return static_cast<int>(m_texts.size()); }

    // Moves the cells of `part` (compact) to the end of this column (compact). With `pooled`,
    // which maps texts to pool indices of this column and is kept by the caller across appends,
    // texts already in the pool are shared instead of added again.
    void append(MetadataTableColumn&& part, QHash<QString, quint32>* pooled);

private:
    void appendCell(Kind kind, quint64 payload)
    {
        m_kinds.push_back(kind);
        m_payload.push_back(payload);
    }

    bool m_compact = true;
    std::vector<quint8> m_kinds;     // compact: Kind per cell
    std::vector<quint64> m_payload;  // compact: integer, double bits or pool index per cell
    std::vector<QString> m_texts;    // compact: the text pool
    std::vector<QVariant> m_variants; // otherwise
};
