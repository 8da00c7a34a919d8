/*
 * Stores a metadata column in one of two forms. The compact form keeps parallel kind bytes and
 * 64-bit payloads, with texts pooled in m_texts and their parsed coordinates in m_textCoordinates.
 * The column switches for good to a plain vector of QVariants when a cell type has no compact kind
 * or when variants() hands the cells out for writing. fromVariants and the append functions update
 * m_statistics as they go, so whole-column questions need no pass over the cells, and only the
 * QVariant form is recounted lazily after variants(). Bulk reads convert payloads directly, copy a
 * whole range with memcpy when every cell in it has the kind wanted, and otherwise fall back to
 * QVariant conversion cell by cell.
 */
#include "data/MetadataTableColumn.h"

#include "data/MetadataValues.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <optional>

#include <cstring>

namespace {

// Reinterprets the double's bits without any numeric conversion; memcpy sidesteps the aliasing
// rules a pointer cast would break, and doubleOf reverses it bit for bit.
quint64 bitsOf(double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double doubleOf(quint64 bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether every one of kinds[0, count) is `kind`: eight at a time, without an early exit, so
// the test costs far less than the per-cell dispatch it saves.
bool allOfKind(const quint8* kinds, qint64 count, quint8 kind)
{
    // Example: kind 3 gives the pattern 0x0303030303030303, and any byte of a word that differs
    // from 3 leaves a set bit in differ. The tail of fewer than eight bytes is checked one byte at
    // a time, and a count of 0 gives true.
    const quint64 pattern = kind * 0x0101010101010101ull;
    quint64 differ = 0;
    qint64 i = 0;
    for (; i + 8 <= count; i += 8) {
        quint64 word;
        std::memcpy(&word, kinds + i, sizeof word);
        differ |= word ^ pattern;
    }
    for (; i < count; ++i)
        differ |= kinds[i] ^ kind;
    return differ == 0;
}

} // namespace

// Shared invalid QVariant that cellAt points to for invalid cells and rows out of range, so no
// scratch value is needed for them.
const QVariant MetadataTableColumn::s_invalid;

// Sums the counters and widens the coordinate range; a side with no coordinates (minimum above
// maximum) leaves the other side's range unchanged.
void MetadataTableColumn::Statistics::merge(const Statistics& other)
{
    cells += other.cells;
    minimum = qMin(minimum, other.minimum);
    maximum = qMax(maximum, other.maximum);
    nonIntegral += other.nonIntegral;
    nonFinite += other.nonFinite;
    empty += other.empty;
    unreadableTexts += other.unreadableTexts;
    texts += other.texts;
}

// A finite number with a fraction counts as non-integral, and NaN or an infinity as non-finite;
// the range widens only when MetadataValues::toCoordinate gives a coordinate.
void MetadataTableColumn::countNumber(double value)
{
    if (!std::isfinite(value))
        ++m_statistics.nonFinite;
    else if (value != std::floor(value))
        ++m_statistics.nonIntegral;
    if (const std::optional<qint64> coordinate = MetadataValues::toCoordinate(value))
        m_statistics.addCoordinate(*coordinate);
}

// Recounts a QVariant column from scratch: invalid cells are empty, and numeric types add their
// coordinate when toCoordinate gives one. Every other cell, texts included, adds a coordinate when
// toLongLong reads it and otherwise counts as an unreadable text.
MetadataTableColumn::Statistics MetadataTableColumn::countVariants(const std::vector<QVariant>& cells)
{
    Statistics statistics;
    statistics.cells = static_cast<qint64>(cells.size());
    for (const QVariant& cell : cells) {
        switch (cell.userType()) {
        case QMetaType::UnknownType:
            ++statistics.empty;
            continue;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double value = cell.toDouble();
            if (!std::isfinite(value))
                ++statistics.nonFinite;
            else if (value != std::floor(value))
                ++statistics.nonIntegral;
            break;
        }
        case QMetaType::QString:
            ++statistics.texts;
            break;
        default:
            break;
        }
        // Of these six numeric types, only Double and Float were checked for fractions and
        // non-finite values above; integer types cannot have either.
        const bool number = cell.userType() == QMetaType::Double || cell.userType() == QMetaType::Float
                            || cell.userType() == QMetaType::Int || cell.userType() == QMetaType::LongLong
                            || cell.userType() == QMetaType::UInt || cell.userType() == QMetaType::ULongLong;
        if (number) {
            if (const std::optional<qint64> coordinate = MetadataValues::toCoordinate(cell))
                statistics.addCoordinate(*coordinate);
            continue;
        }
        // Texts and anything else read as QVariant::toLongLong() reads them.
        bool ok = false;
        const qint64 value = cell.toLongLong(&ok);
        if (ok)
            statistics.addCoordinate(value);
        else
            ++statistics.unreadableTexts;
    }
    return statistics;
}

const MetadataTableColumn::Statistics& MetadataTableColumn::statistics() const
{
    // Stale only after variants() has turned the column into QVariants; m_statistics is mutable,
    // so this const call can cache the recount.
    if (m_statisticsStale) {
        m_statistics = countVariants(m_variants);
        m_statisticsStale = false;
    }
    return m_statistics;
}

// Builds the compact form in one pass; a text seen before reuses its pool index through the hash.
// Example: cells "a", 5, "a" give the pool ["a"] and payloads 0, 5 (kind Int), 0.
MetadataTableColumn MetadataTableColumn::fromVariants(std::vector<QVariant> cells)
{
    MetadataTableColumn column;
    column.reserve(static_cast<qint64>(cells.size()));
    QHash<QString, quint32> pooled;
    for (const QVariant& cell : cells) {
        switch (cell.userType()) {
        case QMetaType::UnknownType:
            column.appendInvalid();
            break;
        case QMetaType::Int:
            // The int is sign-extended into the payload, so value() and the integer reads cast it
            // back unchanged; its coordinate is the int itself.
            column.appendCell(Int, static_cast<quint64>(static_cast<qint64>(cell.toInt())));
            column.m_statistics.addCoordinate(cell.toInt());
            break;
        case QMetaType::LongLong:
            column.appendInteger(cell.toLongLong());
            break;
        case QMetaType::Double:
            column.appendDouble(cell.toDouble());
            break;
        case QMetaType::QString: {
            const QString text = cell.toString();
            auto it = pooled.constFind(text);
            if (it == pooled.constEnd())
                it = pooled.insert(text, column.addText(text));
            column.appendText(it.value());
            break;
        }
        // The first cell of any other type drops the compact column built so far and returns all
        // the cells, earlier ones included, as QVariants; the return ends the loop, so the moved
        // vector is not read again.
        default: {
            // Some other type: the column keeps the cells as they came.
            MetadataTableColumn variants;
            variants.m_compact = false;
            variants.m_variants = std::move(cells);
            variants.m_statistics = countVariants(variants.m_variants);
            return variants;
        }
        }
    }
    return column;
}

qint64 MetadataTableColumn::size() const
{
    return static_cast<qint64>(m_compact ? m_kinds.size() : m_variants.size());
}

QVariant MetadataTableColumn::value(qint64 row) const
{
    if (row < 0 || row >= size())
        return QVariant();
    const auto i = static_cast<size_t>(row);
    if (!m_compact)
        return m_variants[i];
    const quint64 payload = m_payload[i];
    switch (m_kinds[i]) {
    case Int:
        // Int payloads were sign-extended when stored, so narrowing back to int gives the original
        // value.
        return QVariant(static_cast<int>(static_cast<qint64>(payload)));
    case LongLong:
        return QVariant(static_cast<qlonglong>(payload));
    case Double:
        return QVariant(doubleOf(payload));
    case Text:
        // The payload is an index into the pool, whose entries are already QVariants and are
        // copied out as they are.
        return m_texts[static_cast<size_t>(payload)];
    default:
        return QVariant();
    }
}

// Compact integers and invalid cells are answered from the payload; doubles, texts, the QVariant
// form and rows out of range go through value().toLongLong(), which gives 0 for an invalid
// QVariant.
qint64 MetadataTableColumn::integerAt(qint64 row) const
{
    if (m_compact && row >= 0 && row < size()) {
        const auto i = static_cast<size_t>(row);
        switch (m_kinds[i]) {
        case Invalid:
            return 0;
        case Int:
        case LongLong:
            return static_cast<qint64>(m_payload[i]);
        default:
            break; // doubles and texts convert as QVariant converts them
        }
    }
    return value(row).toLongLong();
}

double MetadataTableColumn::realAt(qint64 row, bool* ok) const
{
    if (m_compact && row >= 0 && row < size()) {
        const auto i = static_cast<size_t>(row);
        switch (m_kinds[i]) {
        case Int:
        case LongLong:
            if (ok)
                *ok = true;
            return static_cast<double>(static_cast<qint64>(m_payload[i]));
        case Double:
            if (ok)
                *ok = true;
            return doubleOf(m_payload[i]);
        default:
            break;
        }
    }
    return value(row).toDouble(ok);
}

void MetadataTableColumn::readIntegers(qint64 first, qint64 count, qint64* out) const
{
    // stored is how many requested rows the column holds. Example: size 10, first 7, count 5 gives
    // 3, and the two rows past the end are set to 0 below; a first past the end gives 0.
    const qint64 stored = qBound<qint64>(0, size() - first, count);
    // A negative first or the QVariant form takes the per-cell route, which bounds-checks every
    // row through integerAt.
    if (!m_compact || first < 0) {
        for (qint64 i = 0; i < count; ++i)
            out[i] = integerAt(first + i);
        return;
    }
    const quint8* kinds = m_kinds.data() + first;
    const quint64* payload = m_payload.data() + first;
    for (qint64 i = 0; i < stored; ++i) {
        switch (kinds[i]) {
        case Invalid:
            out[i] = 0;
            break;
        case Int:
        case LongLong:
            out[i] = static_cast<qint64>(payload[i]);
            break;
        default:
            out[i] = integerAt(first + i);
            break;
        }
    }
    std::fill(out + stored, out + count, qint64(0)); // beyond the end: invalid cells
}

void MetadataTableColumn::readReals(qint64 first, qint64 count, double* out, bool* ok) const
{
    const qint64 stored = qBound<qint64>(0, size() - first, count);
    if (!m_compact || first < 0) {
        for (qint64 i = 0; i < count; ++i)
            out[i] = realAt(first + i, ok ? ok + i : nullptr);
        return;
    }
    const quint8* kinds = m_kinds.data() + first;
    const quint64* payload = m_payload.data() + first;
    // A column of doubles, the usual case, is a copy.
    if (stored == count && allOfKind(kinds, count, Double)) {
        std::memcpy(out, payload, static_cast<size_t>(count) * sizeof(double));
        if (ok)
            std::fill(ok, ok + count, true);
        return;
    }
    for (qint64 i = 0; i < stored; ++i) {
        switch (kinds[i]) {
        case Int:
        case LongLong:
            out[i] = static_cast<double>(static_cast<qint64>(payload[i]));
            if (ok)
                ok[i] = true;
            break;
        case Double:
            out[i] = doubleOf(payload[i]);
            if (ok)
                ok[i] = true;
            break;
        default:
            out[i] = realAt(first + i, ok ? ok + i : nullptr);
            break;
        }
    }
    // Rows past the end read as an invalid QVariant through realAt: 0, with ok false.
    for (qint64 i = stored; i < count; ++i)
        out[i] = realAt(first + i, ok ? ok + i : nullptr);
}

void MetadataTableColumn::readCoordinates(qint64 first, qint64 count, qint64* out, bool* defined,
                                          bool leaveOutUnreadable) const
{
    // Writes one result: a missing coordinate leaves defined false and out 0.
    auto put = [out, defined](qint64 i, std::optional<qint64> coordinate) {
        defined[i] = coordinate.has_value();
        out[i] = coordinate.value_or(0);
    };
    // An empty cell reads as 0, as QVariant::toLongLong() reads it, unless it is left out.
    const std::optional<qint64> emptyCell = leaveOutUnreadable ? std::nullopt : std::optional<qint64>(0);
    const qint64 stored = qBound<qint64>(0, size() - first, count);
    if (!m_compact || first < 0) {
        for (qint64 i = 0; i < count; ++i)
            put(i, MetadataValues::toCoordinate(value(first + i), leaveOutUnreadable));
        return;
    }
    const quint8* kinds = m_kinds.data() + first;
    const quint64* payload = m_payload.data() + first;
    // A column of 64-bit integers, the usual coordinates, is a copy.
    if (stored == count && allOfKind(kinds, count, LongLong)) {
        // LongLong payloads hold the qint64 bits unchanged, so the bytes copy straight across.
        std::memcpy(out, payload, static_cast<size_t>(count) * sizeof(qint64));
        std::fill(defined, defined + count, true);
        return;
    }
    for (qint64 i = 0; i < stored; ++i) {
        // Integers are the usual coordinates: they take no detour.
        if (kinds[i] == LongLong || kinds[i] == Int) {
            out[i] = static_cast<qint64>(payload[i]);
            defined[i] = true;
            continue;
        }
        switch (kinds[i]) {
        case Invalid:
            put(i, emptyCell);
            break;
        case Double:
            // Doubles convert as MetadataValues::toCoordinate converts them; a value with no place
            // on a raster leaves the cell undefined.
            put(i, MetadataValues::toCoordinate(doubleOf(payload[i])));
            break;
        default: {
            // The remaining kind is Text: its coordinate was parsed once in addText, so a
            // whole-number text gives its value and any other text is treated like an empty cell.
            const TextCoordinate& text = m_textCoordinates[static_cast<size_t>(payload[i])];
            put(i, text.whole ? std::optional<qint64>(text.value) : emptyCell);
            break;
        }
        }
    }
    for (qint64 i = stored; i < count; ++i)
        put(i, emptyCell);
}

const qint64* MetadataTableColumn::integersInPlace(qint64 first, qint64 count) const
{
    // Null for an empty range, a range reaching past the end, the QVariant form, or any cell that
    // is not LongLong.
    if (!m_compact || first < 0 || count <= 0 || first + count > size()
        || !allOfKind(m_kinds.data() + first, count, LongLong))
        return nullptr;
    // LongLong payloads hold the value's bits unchanged, so the caller can read them as qint64 in
    // place.
    return reinterpret_cast<const qint64*>(m_payload.data() + first);
}

void MetadataTableColumn::grow(qint64 rows)
{
    // Never shrinks: a smaller or equal row count changes nothing.
    if (rows <= size())
        return;
    // While the statistics are current, the new cells are counted as empty at once; stale
    // statistics are recounted anyway. Example: growing 4 cells to 10 adds 6 empty and sets cells
    // to 10.
    if (!m_statisticsStale) {
        m_statistics.empty += rows - size();
        m_statistics.cells = rows;
    }
    if (m_compact) {
        m_kinds.resize(static_cast<size_t>(rows), Invalid);
        m_payload.resize(static_cast<size_t>(rows), 0);
    } else {
        m_variants.resize(static_cast<size_t>(rows));
    }
}

std::vector<QVariant>& MetadataTableColumn::variants()
{
    if (m_compact) {
        std::vector<QVariant> cells;
        cells.reserve(m_kinds.size());
        // Each compact cell is converted through value(), so texts come out as their pool's
        // QVariants.
        for (qint64 row = 0; row < size(); ++row)
            cells.push_back(value(row));
        m_variants = std::move(cells);
        // Assigning empty vectors, unlike clear(), also frees the compact storage.
        m_kinds = std::vector<quint8>();
        m_payload = std::vector<quint64>();
        m_texts = std::vector<QVariant>();
        m_textCoordinates = std::vector<TextCoordinate>();
        m_compact = false;
    }
    // Marked stale on every call, compact or not, because the caller may write any cell through
    // the returned reference.
    m_statisticsStale = true;
    return m_variants;
}

void MetadataTableColumn::reserve(qint64 rows)
{
    m_kinds.reserve(static_cast<size_t>(rows));
    m_payload.reserve(static_cast<size_t>(rows));
}

void MetadataTableColumn::appendInteger(qint64 value)
{
    appendCell(LongLong, static_cast<quint64>(value));
    m_statistics.addCoordinate(value);
}

void MetadataTableColumn::appendDouble(double value)
{
    appendCell(Double, bitsOf(value));
    countNumber(value);
}

quint32 MetadataTableColumn::addText(const QString& text)
{
    m_texts.emplace_back(text);
    TextCoordinate coordinate;
    // The text is parsed once here, so countText and readCoordinates never parse it again.
    // Example: "42" stores whole true and 42, while "4.2" stores whole false and 0.
    coordinate.value = m_texts.back().toLongLong(&coordinate.whole);
    m_textCoordinates.push_back(coordinate);
    return static_cast<quint32>(m_texts.size() - 1);
}

void MetadataTableColumn::clear()
{
    m_compact = true;
    m_kinds.clear();
    m_payload.clear();
    m_texts.clear();
    m_variants.clear();
}

void MetadataTableColumn::append(const MetadataTableColumn& part, const quint32* poolIndex)
{
    Q_ASSERT(m_compact && part.m_compact);
    const size_t start = m_kinds.size();
    m_kinds.insert(m_kinds.end(), part.m_kinds.begin(), part.m_kinds.end());
    m_payload.insert(m_payload.end(), part.m_payload.begin(), part.m_payload.end());
    // The part counted its other cells; its texts are counted here, against this pool.
    m_statistics.merge(part.statistics());
    for (size_t i = start; i < m_kinds.size(); ++i) {
        if (m_kinds[i] == Text) {
            // Text payloads of part are pool numbers that poolIndex remaps. Example: a part cell
            // holding 2, with poolIndex[2] equal to 7, becomes text 7 of this column's pool and is
            // counted against this column's coordinates.
            m_payload[i] = poolIndex[static_cast<size_t>(m_payload[i])];
            countText(static_cast<quint32>(m_payload[i]));
        }
    }
}
