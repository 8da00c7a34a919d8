#pragma once

#include "data/PlatformExport.h"

#include <QString>
#include <QVariant>

#include <cstring>
#include <vector>

// One metadata column. Cells are kept compactly, one kind byte and eight payload bytes each
// (32-bit and 64-bit integers, doubles, or an index into a pool of texts, so a text repeated
// on a million rows is held once), and handed out as QVariants on demand. A column whose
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
    // The cell as a QVariant: the stored one (texts included), or `scratch` holding its number
    // (set in place, which costs no allocation). Valid until the column or
    // `scratch` changes.
    const QVariant* cellAt(qint64 row, QVariant& scratch) const
    {
        if (row < 0 || row >= size())
            return &s_invalid;
        const auto i = static_cast<size_t>(row);
        if (!m_compact)
            return &m_variants[i];
        const quint64 payload = m_payload[i];
        switch (m_kinds[i]) {
        case Int:
            scratch.setValue(static_cast<int>(static_cast<qint64>(payload)));
            return &scratch;
        case LongLong:
            scratch.setValue(static_cast<qlonglong>(payload));
            return &scratch;
        case Double: {
            double value;
            std::memcpy(&value, &payload, sizeof value);
            scratch.setValue(value);
            return &scratch;
        }
        case Text:
            return &m_texts[static_cast<size_t>(payload)];
        default:
            return &s_invalid;
        }
    }
    // QVariant::toLongLong() and toDouble(&ok) of the cell, without making the QVariant for the
    // compact kinds.
    qint64 integerAt(qint64 row) const;
    double realAt(qint64 row, bool* ok) const;
    // The same for rows [first, first + count) in one pass (ok may be null). A mapping reads
    // millions of cells: a call per cell would cost more than the cells themselves.
    void readIntegers(qint64 first, qint64 count, qint64* out) const;
    void readReals(qint64 first, qint64 count, double* out, bool* ok) const;
    // Rows [first, first + count) as raster coordinates, converted as
    // MetadataValues::toCoordinate() converts the cells; defined[i] is false for a cell that has
    // no place on a raster (NaN), and out[i] is then 0.
    void readCoordinates(qint64 first, qint64 count, qint64* out, bool* defined) const;
    // Rows [first, first + count) in place when they are all 64-bit integers, else null. Valid
    // until the column changes.
    const qint64* integersInPlace(qint64 first, qint64 count) const;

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

    // Copies the cells of `part` (compact) to the end of this column (compact). The text cells
    // of `part` hold numbers that `poolIndex` maps to indices in this column's pool; the pool
    // of `part` is not used.
    void append(const MetadataTableColumn& part, const quint32* poolIndex);

private:
    void appendCell(Kind kind, quint64 payload)
    {
        m_kinds.push_back(kind);
        m_payload.push_back(payload);
    }

    static const QVariant s_invalid;

    bool m_compact = true;
    std::vector<quint8> m_kinds;      // compact: Kind per cell
    std::vector<quint64> m_payload;   // compact: integer, double bits or pool index per cell
    std::vector<QVariant> m_texts;    // compact: the text pool, as the cells that hand them out
    std::vector<QVariant> m_variants; // otherwise
};
