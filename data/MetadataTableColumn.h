#pragma once

#include "data/PlatformExport.h"

#include <QString>
#include <QVariant>

#include <cstring>
#include <limits>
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

    // What the column holds, kept while it is built so that questions about a whole column (how
    // far its coordinates reach, whether it holds anything to colour) cost nothing at any size.
    // Coordinates are the cells as the raster mapping reads them (MetadataValues::toCoordinate).
    struct Statistics
    {
        qint64 cells = 0;
        // Over the cells with a coordinate of their own: numbers (infinities saturate) and texts
        // that read as whole numbers. Empty when minimum > maximum.
        qint64 minimum = std::numeric_limits<qint64>::max();
        qint64 maximum = std::numeric_limits<qint64>::min();
        qint64 nonIntegral = 0;     // finite numbers with a fraction
        qint64 nonFinite = 0;       // NaN and infinities
        qint64 empty = 0;           // invalid cells
        qint64 unreadableTexts = 0; // texts that do not read as whole numbers
        qint64 texts = 0;           // text cells, whole-number texts included

        bool hasCoordinates() const { return minimum <= maximum; }
        // Cells that the mapping reads as 0 unless it leaves them out.
        qint64 unreadable() const { return empty + unreadableTexts; }
        // Cells holding a finite number or a text: what a colour can be made of.
        qint64 colourable() const { return cells - empty - nonFinite; }
        void addCoordinate(qint64 value)
        {
            minimum = qMin(minimum, value);
            maximum = qMax(maximum, value);
        }
        void merge(const Statistics& other);
    };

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
    // no place on a raster (NaN), and out[i] is then 0. With `leaveOutUnreadable`, empty cells
    // and texts that are not whole numbers (which otherwise read as 0) have no place either.
    void readCoordinates(qint64 first, qint64 count, qint64* out, bool* defined, bool leaveOutUnreadable = false) const;
    // Rows [first, first + count) in place when they are all 64-bit integers, else null. Valid
    // until the column changes.
    const qint64* integersInPlace(qint64 first, qint64 count) const;

    // Grows the column to `rows` cells (new ones invalid); never shrinks it.
    void grow(qint64 rows);
    // The cells as QVariants, to be written in place; the column keeps that form from now on.
    // The statistics are worked out again the next time they are asked for, so whatever is
    // written through the reference must be written before then.
    std::vector<QVariant>& variants();

    // Kept up to date by every append, grow and setting of the column; after variants() handed
    // the cells out for writing, counted once more on the next call.
    const Statistics& statistics() const;

    // Compact filling (the column must be compact).
    void reserve(qint64 rows);
    void appendInvalid()
    {
        appendCell(Invalid, 0);
        ++m_statistics.empty;
    }
    void appendInteger(qint64 value);
    void appendDouble(double value);
    // Adds a text to the pool without a look-up and returns its index for appendText().
    quint32 addText(const QString& text);
    // Counted in the statistics when the index is one of this column's pool (a part filled for
    // append() counts its texts when it is appended).
    void appendText(quint32 poolIndex)
    {
        appendCell(Text, poolIndex);
        countText(poolIndex);
    }
    int textCount() const { return static_cast<int>(m_texts.size()); }

    // Copies the cells of `part` (compact) to the end of this column (compact). The text cells
    // of `part` hold numbers that `poolIndex` maps to indices in this column's pool; the pool
    // of `part` is not used.
    void append(const MetadataTableColumn& part, const quint32* poolIndex);
    // Empties the column (compact again), keeping its storage for the cells that come next.
    void clear();

private:
    void appendCell(Kind kind, quint64 payload)
    {
        m_kinds.push_back(kind);
        m_payload.push_back(payload);
        ++m_statistics.cells;
    }
    void countNumber(double value);
    void countText(quint32 poolIndex)
    {
        if (poolIndex >= m_textCoordinates.size())
            return;
        ++m_statistics.texts;
        const TextCoordinate& text = m_textCoordinates[poolIndex];
        if (text.whole)
            m_statistics.addCoordinate(text.value);
        else
            ++m_statistics.unreadableTexts;
    }
    static Statistics countVariants(const std::vector<QVariant>& cells);

    static const QVariant s_invalid;

    bool m_compact = true;
    std::vector<quint8> m_kinds;    // compact: Kind per cell
    std::vector<quint64> m_payload; // compact: integer, double bits or pool index per cell
    std::vector<QVariant> m_texts;  // compact: the text pool, as the cells that hand them out
    // compact: each pool text as a coordinate, worked out once when it joins the pool
    struct TextCoordinate
    {
        bool whole = false;
        qint64 value = 0;
    };
    std::vector<TextCoordinate> m_textCoordinates;
    std::vector<QVariant> m_variants; // otherwise

    mutable Statistics m_statistics;
    mutable bool m_statisticsStale = false; // the cells were handed out for writing
};
