/*
 * Turns the bytes of one chunk of records into typed cells. Spectral values go row after row into
 * one float vector, and each metadata column gets integer, double, text or invalid cells, with
 * texts numbered in a per-column pool of distinct strings. parse walks the chunk record by record:
 * it first tries parsePlain, which reads a simple record straight from its bytes, and falls back
 * to RecordParser for quoted, blank or otherwise irregular records. A refused record or a stop
 * from the tick ends the parse, with fail keeping the reason and the chunk-relative line. reset
 * readies the object for the next chunk while keeping its storage.
 */
#include "host/reading/ColumnBuilders.h"

#include "host/reading/DatasetLayout.h"
#include "host/reading/NumberText.h"
#include "host/reading/RecordParser.h"

#include <charconv>
#include <cstring>
#include <string>

namespace {

// Rows between two looks at the stop flag and the progress.
constexpr qint64 tickRows = 4096;

} // namespace

// One cell column and one text pool per metadata column; the spectral values of all columns share
// the single flat m_numbers vector instead.
ColumnBuilders::ColumnBuilders(const DatasetLayout& layout, qint64 fieldBytes)
    : m_layout(layout)
    , m_fieldBytes(fieldBytes)
    , m_columns(static_cast<std::size_t>(layout.metadataColumns))
    , m_pools(static_cast<std::size_t>(layout.metadataColumns))
{
}

// The vectors are cleared rather than replaced, so the capacity they grew to on an earlier chunk
// is reused; m_kinds and m_payloads are left alone because parse reassigns them at its start.
void ColumnBuilders::reset()
{
    m_rows = 0;
    m_lines = 0;
    m_complete = false;
    m_failed = false;
    m_failureLine = 0;
    m_failureReason.clear();
    m_numbers.clear();
    for (MetadataTableColumn& column : m_columns)
        column.clear();
    for (TextPool& texts : m_pools)
        texts.clear();
}

bool ColumnBuilders::fail(qint64 line, const QString& reason)
{
    m_failed = true;
    m_failureLine = line + 1;
    m_failureReason = reason;
    return false;
}

QString ColumnBuilders::tooLongReason(qint64 limit, bool field)
{
    const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double size = static_cast<double>(limit);
    int unit = 0;
    // Dividing while the value would round to 1024 or more keeps the shown number below 1024 of a
    // unit: 1048576 becomes 1024 after one step and 1 after two, giving 'a field is longer than 1
    // MiB', while 1023 stays '1023 bytes'. TiB is the last unit, so larger limits show as many
    // TiB.
    while (size >= 1023.5 && unit < 4) {
        size /= 1024;
        ++unit;
    }
    return QStringLiteral("a %1 is longer than %2 %3")
        .arg(QLatin1String(field ? "field" : "record"), QString::number(qRound(size)), QLatin1String(units[unit]));
}

void ColumnBuilders::refuse(const QString& reason)
{
    fail(0, reason);
}

bool ColumnBuilders::parsePlain(const char*& p, const char* end)
{
    const DatasetLayout& layout = m_layout;
    const std::size_t width = layout.names.size();
    const char delimiter = layout.delimiter;
    // A semicolon file may hold decimal commas, which only the general parse reads.
    if (delimiter == ';' || width == 0)
        return false;
    // The size before the record, so that bail can drop the spectral values this record already
    // pushed and leave m_numbers as it was.
    const std::size_t numbers = m_numbers.size();
    const char* q = p;
    // A field ends at the delimiter unless it is the last, which must end at a line end or at the
    // chunk's end; a record with an extra field fails here and goes to the general parse, which
    // reports the field count.
    auto ends = [&](const char* at, std::size_t i) {
        if (i + 1 < width)
            return at < end && *at == delimiter;
        return at == end || *at == '\n' || *at == '\r';
    };
    auto bail = [&] {
        m_numbers.resize(numbers);
        return false;
    };
    for (std::size_t i = 0; i < width; ++i) {
        if (i > 0)
            ++q; // the delimiter
        // Past the chunk's end a field reads as a line end, so a record cut short at the end of
        // the bytes takes the empty-cell path or fails in ends.
        const char c = q < end ? *q : '\n';
        const int spectral = layout.spectralIndex[i];
        if (spectral >= 0) {
            float value;
            bool integral;
            // The fast decimal reader first; std::from_chars takes over for forms it does not
            // accept, and only a number that ends exactly where this field ends keeps the record
            // plain.
            const char* stop = NumberText::parseDecimal<float>(q, end, &value, nullptr, &integral);
            if (!stop) {
                const auto result = std::from_chars(q, end, value);
                stop = result.ec == std::errc() ? result.ptr : nullptr;
            }
            if (!stop || !ends(stop, i))
                return bail();
            m_numbers.push_back(value);
            q = stop;
            continue;
        }
        const auto meta = static_cast<std::size_t>(layout.metadataIndex[i]);
        // An empty metadata field is an invalid cell; the kinds are set to Invalid only once at
        // the start of parse, so this assignment is needed for each record.
        if (c == delimiter || c == '\n' || c == '\r') {
            if (!ends(q, i))
                return bail();
            m_kinds[meta] = MetadataTableColumn::Invalid;
            continue;
        }
        // Text that starts like a number tries three readers in turn: parseDecimal, which picks
        // integer or double by its integral flag, then std::from_chars as a whole number, then as
        // a double. If none ends at the field's end, the record goes to the general parse. The
        // cell sits in m_payloads as the integer cast to unsigned or the double's bytes copied
        // with memcpy.
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
            qint64 integer;
            double real;
            bool integral = false;
            const char* stop = NumberText::parseDecimal<double>(q, end, &real, &integer, &integral);
            if (stop && ends(stop, i)) {
                m_kinds[meta] = integral ? MetadataTableColumn::LongLong : MetadataTableColumn::Double;
                if (integral)
                    m_payloads[meta] = static_cast<quint64>(integer);
                else
                    std::memcpy(&m_payloads[meta], &real, sizeof real);
                q = stop;
                continue;
            }
            const auto whole = std::from_chars(q, end, integer);
            if (whole.ec == std::errc() && ends(whole.ptr, i)) {
                m_kinds[meta] = MetadataTableColumn::LongLong;
                m_payloads[meta] = static_cast<quint64>(integer);
                q = whole.ptr;
                continue;
            }
            const auto result = std::from_chars(q, end, real);
            if (result.ec != std::errc() || !ends(result.ptr, i))
                return bail();
            m_kinds[meta] = MetadataTableColumn::Double;
            std::memcpy(&m_payloads[meta], &real, sizeof real);
            q = result.ptr;
            continue;
        }
        // A sign, a leading blank or quote, or any first character that mayBeNumber accepts needs
        // the general parse's rules, so the record is handed over.
        if (NumberText::mayBeNumber(q, q + 1) || c == '+' || c == ' ' || c == '\t' || c == '"')
            return bail();
        const char* start = q;
        // OR of every byte of the text: a result of 0x80 or more means some byte is not ASCII, and
        // such texts bail so that the general parse checks them as UTF-8.
        unsigned char high = 0;
        while (q < end && *q != delimiter && *q != '\n' && *q != '\r' && *q != '"') {
            high |= static_cast<unsigned char>(*q);
            ++q;
        }
        // The text must reach its field's end without a quote and must not end in a blank;
        // otherwise the record is left for the general parse.
        if (high >= 0x80 || !ends(q, i) || q[-1] == ' ' || q[-1] == '\t')
            return bail();
        const auto length = static_cast<std::size_t>(q - start);
        // An over-long text is not refused here: the general parse reads the record again and
        // refuses it with the reason from tooLongReason.
        if (static_cast<qint64>(length) > m_fieldBytes)
            return bail();
        bool added;
        m_kinds[meta] = MetadataTableColumn::Text;
        // The pool gives the text's number, the same one for a text already seen in this column of
        // the chunk; the cell itself is appended only once the whole record has proved plain.
        m_payloads[meta] = m_pools[meta].add(std::string_view(start, length), &added);
    }
    // Whole: the cells are kept and the line end passed.
    for (std::size_t m = 0; m < m_columns.size(); ++m) {
        MetadataTableColumn& column = m_columns[m];
        // m_kinds and m_payloads hold one record's cells indexed by metadata column, so each
        // column gets exactly one cell per plain record.
        switch (m_kinds[m]) {
        case MetadataTableColumn::LongLong:
            column.appendInteger(static_cast<qint64>(m_payloads[m]));
            break;
        case MetadataTableColumn::Double: {
            double real;
            std::memcpy(&real, &m_payloads[m], sizeof real);
            column.appendDouble(real);
            break;
        }
        case MetadataTableColumn::Text:
            column.appendText(static_cast<quint32>(m_payloads[m]));
            break;
        default:
            column.appendInvalid();
        }
    }
    // A CR LF pair counts as one line end; when the record ends at the chunk's end there is no
    // line end to pass and m_lines stays as it is.
    if (q < end) {
        if (*q == '\r' && q + 1 < end && q[1] == '\n')
            ++q;
        ++q;
        ++m_lines;
    }
    p = q;
    return true;
}

// Alternates two readers over the same position, parsePlain for each record it can read and
// RecordParser for the rest, so both append to the same cells in file order.
bool ColumnBuilders::parse(const char* begin, const char* end, const Tick& tick)
{
    using NumberText::Parsed;
    const DatasetLayout& layout = m_layout;
    const RecordParser parser(layout.delimiter);
    const bool decimalComma = layout.delimiter == ';';
    const std::size_t width = layout.names.size();
    // A guess from the bytes, so that the vectors rarely grow: never more than the chunk holds.
    const qint64 guess = (end - begin) / static_cast<qint64>(2 * width + 1) + 1;
    // Example: a 1 MiB chunk with 101 columns gives 1048576 / 203 + 1 = 5166 rows, and room is
    // reserved for a quarter of the spectral values those rows would hold.
    m_numbers.reserve(static_cast<std::size_t>(guess) * layout.leadingRow.size() / 4);

    RecordParser::Fields fields;
    std::string unescaped;
    std::vector<std::size_t> hashes(width);
    std::vector<char> hashed(width);
    const char* p = begin;
    // Only valid UTF-8 is quoted in a message; other bytes show as an empty string.
    auto shown = [](const char* text, std::size_t length) {
        return NumberText::isValidUtf8(text, length) ? QString::fromUtf8(text, static_cast<int>(length)) : QString();
    };
    // Each metadata kind starts as Invalid and each payload as 0 for parsePlain, which overwrites
    // every entry it uses per record.
    m_kinds.assign(m_columns.size(), MetadataTableColumn::Invalid);
    m_payloads.assign(m_columns.size(), 0);
    for (qint64 sinceTick = 0;;) {
        // A record that starts with a line end is blank, so it skips the fast path and goes to
        // RecordParser, which reports Blank; a false from parsePlain leaves p at the record's
        // start for RecordParser.
        if (p < end && *p != '\n' && *p != '\r' && parsePlain(p, end)) {
            ++m_rows;
            // The tick gets p at the end of the last record, so the caller can measure progress in
            // bytes; a false from it returns false without marking the chunk complete or failed.
            if (++sinceTick == tickRows) {
                sinceTick = 0;
                if (tick && !tick(p))
                    return false;
            }
            continue;
        }
        // m_lines before the record: next moves it past the record's line ends, and a failure must
        // name the line on which the record starts.
        const qint64 recordLine = m_lines;
        const RecordParser::Result result = parser.next(p, end, fields, m_lines);
        // Reaching the end of the bytes is the only way to return true, and it sets complete().
        if (result == RecordParser::End) {
            m_complete = true;
            return true;
        }
        if (result == RecordParser::Blank)
            continue;
        if (result != RecordParser::Record)
            return fail(recordLine, RecordParser::reason(result));
        if (fields.size() != width) {
            return fail(recordLine,
                        QStringLiteral("expected %1 fields as in the header, found %2").arg(width).arg(fields.size()));
        }
        // The texts' slots first, all of them, then the cells.
        for (std::size_t i = 0; i < width; ++i) {
            const RecordParser::Field& field = fields[i];
            if (static_cast<qint64>(field.length) > m_fieldBytes)
                return fail(recordLine, tooLongReason(m_fieldBytes, true));
            // Only metadata texts that RecordParser did not unescape are hashed early, because the
            // hash is taken over the raw bytes, which equal the text only for them; empty fields
            // and fields that may read as numbers get no early hash.
            hashed[i] = layout.metadataIndex[i] >= 0 && !field.escaped && field.length > 0
                        && !NumberText::mayBeNumber(field.text, field.text + field.length);
            if (hashed[i]) {
                hashes[i] = TextPool::hashOf(std::string_view(field.text, field.length));
                m_pools[static_cast<std::size_t>(layout.metadataIndex[i])].prefetch(hashes[i]);
            }
        }
        for (std::size_t i = 0; i < width; ++i) {
            // The field's text as RecordParser::text gives it, with `unescaped` as the buffer for
            // escaped fields.
            const std::string_view text = RecordParser::text(fields[i], unescaped);
            const char* first = text.data();
            const char* last = first + text.size();
            const int spectral = layout.spectralIndex[i];
            if (spectral >= 0) {
                float value = 0;
                // A spectral field must read as a real number, where decimalComma lets a semicolon
                // file write 1,5; when it does not, invalid UTF-8 is reported ahead of the number
                // problem, so the message names the encoding.
                const Parsed parsed = NumberText::parseNumber<float>(first, last, decimalComma, nullptr, &value);
                if (parsed == Parsed::Real) {
                    m_numbers.push_back(value);
                    continue;
                }
                if (!NumberText::isValidUtf8(first, text.size()))
                    return fail(recordLine, QStringLiteral("the text is not valid UTF-8"));
                if (parsed == Parsed::OutOfRange) {
                    return fail(recordLine, QStringLiteral("the number '%1' in column '%2' is out of range")
                                                .arg(shown(first, text.size()), layout.names[i]));
                }
                return fail(recordLine, QStringLiteral("spectral value '%1' in column '%2' is not a number")
                                            .arg(shown(first, text.size()), layout.names[i]));
            }
            const auto meta = static_cast<std::size_t>(layout.metadataIndex[i]);
            MetadataTableColumn& column = m_columns[meta];
            // An empty text is an invalid cell, as in parsePlain.
            if (text.empty()) {
                column.appendInvalid();
                continue;
            }
            // Text that may be a number is parsed; NotNumber falls through, and the field is
            // stored as text.
            if (NumberText::mayBeNumber(first, last)) {
                qint64 integer = 0;
                double real = 0;
                switch (NumberText::parseNumber<double>(first, last, decimalComma, &integer, &real)) {
                case Parsed::Integer:
                    column.appendInteger(integer);
                    continue;
                case Parsed::Real:
                    column.appendDouble(real);
                    continue;
                case Parsed::OutOfRange:
                    return fail(recordLine, QStringLiteral("the number '%1' in column '%2' is out of range")
                                                .arg(shown(first, text.size()), layout.names[i]));
                case Parsed::NotNumber:
                    break;
                }
            }
            bool added;
            // The precomputed hash is used when one was taken above; either way, an equal text
            // gets the number it already has in this column's pool.
            const quint32 number = hashed[i] ? m_pools[meta].add(text, hashes[i], &added)
                                             : m_pools[meta].add(text, &added);
            // Only a text new to the pool is checked as UTF-8, since a repeated one passed the
            // check when it was first added.
            if (added && !NumberText::isValidUtf8(text.data(), text.size()))
                return fail(recordLine, QStringLiteral("the text is not valid UTF-8"));
            column.appendText(number);
        }
        // A record read by RecordParser counts toward the tick just like a plain one.
        ++m_rows;
        if (++sinceTick == tickRows) {
            sinceTick = 0;
            if (tick && !tick(p))
                return false;
        }
    }
}
