#include "host/DatasetReader.h"

#include "data/CommonException.h"
#include "data/MetadataTableColumn.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Kept as the parser has always worded it: users and scripts know this text.
const char* const malformedReason = "malformed CSV: error parsing data while strict checking enabled";

// Rows between two looks at the cancel flag and the progress.
constexpr qint64 tickRows = 4096;
// Files below this size are parsed by the calling thread alone.
constexpr qint64 parallelThreshold = 1 << 20;
// Mapped text already parsed is handed back to the system in steps of this size, so the
// mapping does not add the whole file to the resident memory.
constexpr qint64 releaseStep = 8 << 20;

bool isValidUtf8(const char* text, std::size_t length)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < length) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned int codePoint;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(extra) >= length)
            return false;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + static_cast<std::size_t>(k)] & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (s[i + static_cast<std::size_t>(k)] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        static const unsigned int smallest[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

enum class Parsed { Integer, Real, NotNumber, OutOfRange };

// The whole of [begin, end) as a floating-point number. A magnitude too small for T rounds to
// zero (or a subnormal); a magnitude too large is out of range. "nan" and "inf" are numbers.
template <typename T>
Parsed parseReal(const char* begin, const char* end, T* value)
{
    const auto result = std::from_chars(begin, end, *value);
    if (result.ptr != end)
        return Parsed::NotNumber;
    if (result.ec == std::errc())
        return Parsed::Real;
    if (result.ec != std::errc::result_out_of_range)
        return Parsed::NotNumber;
    // Over- or underflow: long double's wider range tells which.
    long double wide = 0;
    const auto retry = std::from_chars(begin, end, wide);
    if (retry.ec == std::errc()) {
        if (std::fabs(wide) < 1) {
            *value = static_cast<T>(wide);
            return Parsed::Real;
        }
        return Parsed::OutOfRange;
    }
    // Beyond long double too: the sign of the exponent tells.
    const char* e = std::find_if(begin, end, [](char c) { return c == 'e' || c == 'E'; });
    if (e + 1 < end && e[1] == '-') {
        *value = *begin == '-' ? -T(0) : T(0);
        return Parsed::Real;
    }
    return Parsed::OutOfRange;
}

// A number as the reader types it: a 64-bit integer when the text is one that fits, else a
// double. With `decimalComma` a text with one ',' and no '.' reads as a number with a decimal
// point there. A leading '+' is allowed.
template <typename T>
Parsed parseNumber(const char* begin, const char* end, bool decimalComma, qint64* integer, T* real)
{
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && (*begin == '+' || *begin == '-'))
            return Parsed::NotNumber;
    }
    if (begin == end)
        return Parsed::NotNumber;
    if (integer) {
        const auto result = std::from_chars(begin, end, *integer);
        if (result.ptr == end && result.ec == std::errc())
            return Parsed::Integer;
    }
    const Parsed parsed = parseReal(begin, end, real);
    if (parsed != Parsed::NotNumber || !decimalComma)
        return parsed;
    const char* comma = std::find(begin, end, ',');
    const auto length = static_cast<std::size_t>(end - begin);
    if (comma == end || length > 64 || std::find(comma + 1, end, ',') != end || std::find(begin, end, '.') != end)
        return Parsed::NotNumber;
    char copy[64];
    std::memcpy(copy, begin, length);
    copy[comma - begin] = '.';
    return parseReal(copy, copy + length, real);
}

// Could the text be a number at all? Most text cells are turned away here without parsing.
bool mayBeNumber(const char* begin, const char* end)
{
    if (begin == end)
        return false;
    char c = *begin;
    if ((c == '+' || c == '-') && begin + 1 != end)
        c = begin[1];
    return (c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'n' || c == 'N' || c == 'i' || c == 'I';
}

QString fromUtf8(const char* text, std::size_t length)
{
    return QString::fromUtf8(text, static_cast<int>(length));
}

struct Field
{
    const char* text;
    std::size_t length;
    bool escaped; // a quoted field holding doubled quotes
};

// Splits records in strict CSV: a quote only opens a field (after blanks), doubled quotes stand
// for one inside it, only blanks may follow the closing quote. Unquoted fields lose their
// surrounding blanks. A record ends at LF, CR LF or a lone CR, outside quotes.
class RecordParser
{
public:
    enum Result { Record, Blank, Malformed, End };

    explicit RecordParser(char delimiter)
        : m_delimiter(delimiter)
    {
        std::memset(m_special, 0, sizeof m_special);
        m_special[static_cast<unsigned char>(delimiter)] = true;
        m_special[static_cast<unsigned char>('\n')] = true;
        m_special[static_cast<unsigned char>('\r')] = true;
        m_special[static_cast<unsigned char>('"')] = true;
    }

    char delimiter() const { return m_delimiter; }

    // Reads the record at p and moves p past its line end; `lines` grows by the line ends passed.
    Result next(const char*& p, const char* end, std::vector<Field>& fields, qint64& lines) const
    {
        fields.clear();
        if (p >= end)
            return End;
        const char* q = skipBlanks(p, end);
        if (q == end) {
            p = end;
            return Blank;
        }
        if (*q == '\n' || *q == '\r') {
            p = q;
            passLineEnd(p, end, lines);
            return Blank;
        }
        for (;;) {
            p = skipBlanks(p, end);
            if (p < end && *p == '"') {
                ++p;
                const char* start = p;
                bool escaped = false;
                for (;;) {
                    const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                    if (!quote)
                        return Malformed; // the quote is never closed
                    lines += lineEnds(p, quote);
                    if (quote + 1 < end && quote[1] == '"') {
                        escaped = true;
                        p = quote + 2;
                        continue;
                    }
                    fields.push_back(Field{start, static_cast<std::size_t>(quote - start), escaped});
                    p = skipBlanks(quote + 1, end);
                    break;
                }
                if (p == end)
                    return Record;
                if (*p == m_delimiter) {
                    ++p;
                    continue;
                }
                if (*p == '\n' || *p == '\r') {
                    passLineEnd(p, end, lines);
                    return Record;
                }
                return Malformed;
            }
            const char* start = p;
            while (p < end && !m_special[static_cast<unsigned char>(*p)])
                ++p;
            if (p < end && *p == '"')
                return Malformed;
            const char* stop = p;
            while (stop > start && isBlank(stop[-1]))
                --stop;
            fields.push_back(Field{start, static_cast<std::size_t>(stop - start), false});
            if (p == end)
                return Record;
            if (*p == m_delimiter) {
                ++p;
                continue;
            }
            passLineEnd(p, end, lines);
            return Record;
        }
    }

    // Line ends in [p, end): LF, CR LF and lone CR count once each.
    static qint64 lineEnds(const char* p, const char* end)
    {
        qint64 count = 0;
        for (; p < end; ++p)
            count += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
        return count;
    }

private:
    bool isBlank(char c) const { return (c == ' ' || c == '\t') && c != m_delimiter; }

    const char* skipBlanks(const char* p, const char* end) const
    {
        while (p < end && isBlank(*p))
            ++p;
        return p;
    }

    static void passLineEnd(const char*& p, const char* end, qint64& lines)
    {
        if (*p == '\r' && p + 1 < end && p[1] == '\n')
            ++p;
        ++p;
        ++lines;
    }

    char m_delimiter;
    bool m_special[256];
};

// The text of a field with doubled quotes made single.
std::string_view fieldText(const Field& field, std::string& buffer)
{
    if (!field.escaped)
        return std::string_view(field.text, field.length);
    buffer.clear();
    for (std::size_t i = 0; i < field.length; ++i) {
        buffer.push_back(field.text[i]);
        if (field.text[i] == '"')
            ++i;
    }
    return buffer;
}

// Gives each distinct text of a column one pool entry, so repeated texts share one QString.
// A column whose texts are mostly distinct (sample ids) stops looking them up: the look-up
// would cost time and memory for nothing.
class TextPool
{
public:
    // The pool index of the text in `column`, added when new; -1 when it is not UTF-8.
    qint64 add(std::string_view text, MetadataTableColumn& column)
    {
        ++m_seen;
        if (!m_deduplicating)
            return addNew(text, column);
        if (m_slots.empty())
            m_slots.assign(1024, 0);
        const std::size_t hash = std::hash<std::string_view>()(text);
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const quint32 slot = m_slots[i];
            if (slot == 0)
                break;
            const Key& key = m_keys[slot - 1];
            if (key.hash == hash && std::string_view(m_bytes.data() + key.offset, key.length) == text)
                return key.index;
        }
        const qint64 index = addNew(text, column);
        if (index < 0)
            return index;
        if (m_seen >= 8192 && 2 * static_cast<qint64>(m_keys.size()) > m_seen) {
            stopDeduplicating();
            return index;
        }
        m_keys.push_back(Key{hash, m_bytes.size(), static_cast<quint32>(text.size()), static_cast<quint32>(index)});
        m_bytes.append(text.data(), text.size());
        if (2 * m_keys.size() > m_slots.size())
            rehash(2 * m_slots.size());
        mask = m_slots.size() - 1;
        std::size_t i = hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = static_cast<quint32>(m_keys.size());
        return index;
    }

    bool deduplicating() const { return m_deduplicating; }

private:
    struct Key
    {
        std::size_t hash;
        std::size_t offset;
        quint32 length;
        quint32 index;
    };

    static qint64 addNew(std::string_view text, MetadataTableColumn& column)
    {
        if (!isValidUtf8(text.data(), text.size()))
            return -1;
        return column.addText(fromUtf8(text.data(), text.size()));
    }

    void rehash(std::size_t size)
    {
        m_slots.assign(size, 0);
        const std::size_t mask = size - 1;
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            std::size_t i = m_keys[k].hash & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = static_cast<quint32>(k + 1);
        }
    }

    void stopDeduplicating()
    {
        m_deduplicating = false;
        m_slots = std::vector<quint32>();
        m_keys = std::vector<Key>();
        m_bytes = std::string();
    }

    bool m_deduplicating = true;
    qint64 m_seen = 0;
    std::vector<quint32> m_slots; // key number + 1, 0 when free; open addressing
    std::vector<Key> m_keys;
    std::string m_bytes;          // the texts of the keys, back to back
};

// What the header says about the columns.
struct Layout
{
    char delimiter = ',';
    std::vector<QString> names;
    std::vector<int> spectralIndex; // per column: index among the spectral columns, or -1
    std::vector<int> metadataIndex; // per column: index among the metadata columns, or -1
    std::vector<float> leadingRow;
    int metadataColumns = 0;
};

struct ParseFailure
{
    qint64 line; // 1-based within the part of the file the failure was found in
    QString reason;
};

// One stretch of whole records, parsed on its own.
struct Chunk
{
    const char* begin = nullptr;
    const char* end = nullptr;
    qint64 lines = 0; // line ends passed
    qint64 rows = 0;
    std::vector<float> numbers; // row after row
    std::vector<MetadataTableColumn> columns;
    std::vector<TextPool> pools;
    bool failed = false;
    ParseFailure failure{0, QString()};
};

// Called every tickRows rows with the position reached; false stops the parse.
using Tick = std::function<bool(const char*)>;

void parseChunk(const Layout& layout, Chunk& chunk, const Tick& tick)
{
    const RecordParser parser(layout.delimiter);
    const bool decimalComma = layout.delimiter == ';';
    const std::size_t width = layout.names.size();
    chunk.columns.assign(static_cast<std::size_t>(layout.metadataColumns), MetadataTableColumn());
    chunk.pools.assign(static_cast<std::size_t>(layout.metadataColumns), TextPool());

    std::vector<Field> fields;
    std::string unescaped;
    const char* p = chunk.begin;
    auto fail = [&](qint64 line, const QString& reason) {
        chunk.failed = true;
        chunk.failure = ParseFailure{line + 1, reason};
    };
    auto textOf = [&](const Field& field) {
        return isValidUtf8(field.text, field.length) ? fromUtf8(field.text, field.length) : QString();
    };
    for (qint64 sinceTick = 0;;) {
        const qint64 recordLine = chunk.lines;
        const RecordParser::Result result = parser.next(p, chunk.end, fields, chunk.lines);
        if (result == RecordParser::End)
            return;
        if (result == RecordParser::Blank)
            continue;
        if (result == RecordParser::Malformed)
            return fail(recordLine, QString::fromLatin1(malformedReason));
        if (fields.size() != width) {
            return fail(recordLine,
                        QStringLiteral("expected %1 fields as in the header, found %2").arg(width).arg(fields.size()));
        }
        for (std::size_t i = 0; i < width; ++i) {
            const std::string_view text = fieldText(fields[i], unescaped);
            const char* begin = text.data();
            const char* end = begin + text.size();
            const int spectral = layout.spectralIndex[i];
            if (spectral >= 0) {
                float value = 0;
                const Parsed parsed = parseNumber<float>(begin, end, decimalComma, nullptr, &value);
                if (parsed == Parsed::Real) {
                    chunk.numbers.push_back(value);
                    continue;
                }
                if (!isValidUtf8(begin, text.size()))
                    return fail(recordLine, QStringLiteral("the text is not valid UTF-8"));
                const QString shown = fromUtf8(begin, text.size());
                if (parsed == Parsed::OutOfRange) {
                    return fail(recordLine, QStringLiteral("the number '%1' in column '%2' is out of range")
                                                .arg(shown, layout.names[i]));
                }
                return fail(recordLine, QStringLiteral("spectral value '%1' in column '%2' is not a number")
                                            .arg(shown, layout.names[i]));
            }
            const auto meta = static_cast<std::size_t>(layout.metadataIndex[i]);
            MetadataTableColumn& column = chunk.columns[meta];
            if (text.empty()) {
                column.appendInvalid();
                continue;
            }
            if (mayBeNumber(begin, end)) {
                qint64 integer = 0;
                double real = 0;
                switch (parseNumber<double>(begin, end, decimalComma, &integer, &real)) {
                case Parsed::Integer:
                    column.appendInteger(integer);
                    continue;
                case Parsed::Real:
                    column.appendDouble(real);
                    continue;
                case Parsed::OutOfRange:
                    return fail(recordLine, QStringLiteral("the number '%1' in column '%2' is out of range")
                                                .arg(textOf(Field{begin, text.size(), false}), layout.names[i]));
                case Parsed::NotNumber:
                    break;
                }
            }
            const qint64 index = chunk.pools[meta].add(text, column);
            if (index < 0)
                return fail(recordLine, QStringLiteral("the text is not valid UTF-8"));
            column.appendText(static_cast<quint32>(index));
        }
        ++chunk.rows;
        if (++sinceTick == tickRows) {
            sinceTick = 0;
            if (!tick(p))
                return;
        }
    }
}

// The header record with each candidate delimiter, and whether the first rows agree with it.
struct Candidate
{
    char delimiter;
    std::size_t fields = 0;
    bool consistent = false;
    int numbers = 0; // fields of the sample that read as numbers
};

Candidate tryDelimiter(char delimiter, const char* p, const char* end)
{
    const RecordParser parser(delimiter);
    Candidate candidate{delimiter};
    std::vector<Field> fields;
    std::string unescaped;
    qint64 lines = 0;
    int records = 0;
    const char* sampleEnd = p + std::min<qint64>(end - p, 1 << 20);
    candidate.consistent = true;
    while (records < 21 && p < sampleEnd) {
        const RecordParser::Result result = parser.next(p, end, fields, lines);
        if (result == RecordParser::End)
            break;
        if (result == RecordParser::Blank)
            continue;
        if (result == RecordParser::Malformed) {
            candidate.consistent = false;
            break;
        }
        if (records == 0)
            candidate.fields = fields.size();
        else if (fields.size() != candidate.fields)
            candidate.consistent = false;
        for (const Field& field : fields) {
            const std::string_view text = fieldText(field, unescaped);
            qint64 integer;
            double real;
            const Parsed parsed =
                parseNumber<double>(text.data(), text.data() + text.size(), delimiter == ';', &integer, &real);
            candidate.numbers += parsed == Parsed::Integer || parsed == Parsed::Real;
        }
        ++records;
    }
    return candidate;
}

// The delimiter whose header field count the first rows repeat; among those the one that
// splits the most fields, then the one that finds the most numbers, then comma, semicolon, tab.
// When no candidate is consistent, the one with the most header fields (rows then fail with a
// field count error).
char chooseDelimiter(const char* p, const char* end)
{
    const char order[3] = {',', ';', '\t'};
    Candidate best{0};
    bool bestConsistent = false;
    for (char delimiter : order) {
        const Candidate c = tryDelimiter(delimiter, p, end);
        const bool consistent = c.consistent && c.fields > 1;
        bool better;
        if (best.delimiter == 0)
            better = true;
        else if (consistent != bestConsistent)
            better = consistent;
        else if (c.fields != best.fields)
            better = c.fields > best.fields;
        else
            better = consistent && c.numbers > best.numbers;
        if (better) {
            best = c;
            bestConsistent = consistent;
        }
    }
    return best.delimiter;
}

// The header's wavenumber, when the name is a finite number (surrounding blanks allowed).
bool wavenumberOf(std::string_view text, bool decimalComma, float* value)
{
    qint64 integer;
    double real = 0;
    const Parsed parsed = parseNumber<double>(text.data(), text.data() + text.size(), decimalComma, &integer, &real);
    if (parsed == Parsed::Integer)
        real = static_cast<double>(integer);
    else if (parsed != Parsed::Real)
        return false;
    if (!std::isfinite(real) || std::fabs(real) > std::numeric_limits<float>::max())
        return false;
    *value = static_cast<float>(real);
    return true;
}

// The file's bytes: mapped when it is a regular file of known size, else read to its end
// (pipes, FIFOs, process substitution, /proc files, which report no size or a wrong one).
class Source
{
public:
    Source(const QString& fileName, const std::atomic<bool>* cancel)
        : m_file(fileName)
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw QStringLiteral("cannot open the file: %1").arg(m_file.errorString());
        const QFileInfo info(fileName);
        const qint64 size = m_file.isSequential() ? 0 : m_file.size();
        if (info.isFile() && size > 0) {
            m_mapped = m_file.map(0, size);
            if (m_mapped) {
                m_size = size;
                madvise(m_mapped, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
                return;
            }
        }
        for (;;) {
            if (cancel && cancel->load())
                throw DatasetReader::Cancelled();
            const int step = 1 << 20;
            const int old = m_buffer.size();
            m_buffer.resize(old + step);
            const qint64 got = m_file.read(m_buffer.data() + old, step);
            if (got < 0)
                throw QStringLiteral("cannot read the file: %1").arg(m_file.errorString());
            m_buffer.resize(old + static_cast<int>(got));
            if (got == 0)
                break;
            if (m_buffer.size() > std::numeric_limits<int>::max() - step)
                throw QStringLiteral("cannot read the file: it is too large to read from a stream");
        }
        m_size = m_buffer.size();
    }

    ~Source()
    {
        if (m_mapped)
            m_file.unmap(m_mapped);
    }

    const char* data() const { return m_mapped ? reinterpret_cast<const char*>(m_mapped) : m_buffer.constData(); }
    qint64 size() const { return m_size; }

    // Drops the pages of [begin, end) from memory; they are read again from the file if needed.
    void release(const char* begin, const char* end) const
    {
        if (!m_mapped)
            return;
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
        const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(end) / page * page;
        if (last > first)
            madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }

private:
    QFile m_file;
    uchar* m_mapped = nullptr;
    QByteArray m_buffer;
    qint64 m_size = 0;
};

// Quotes in [begin, end), eight bytes at a time.
qint64 countQuotes(const char* begin, const char* end)
{
    qint64 count = 0;
    const char* p = begin;
    const quint64 ones = 0x0101010101010101ULL;
    const quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        const quint64 x = word ^ (ones * '"'); // zero bytes where the quotes are
        const quint64 zero = ~(((x & low7) + low7) | x | low7);
        count += __builtin_popcountll(zero);
    }
    for (; p < end; ++p)
        count += *p == '"';
    return count;
}

// Splits [begin, end) into about `parts` stretches of whole records. A record may hold line ends
// inside quotes: a line end ends a record only after an even number of quotes since `begin`.
std::vector<const char*> splitRecords(const char* begin, const char* end, int parts)
{
    std::vector<const char*> bounds{begin};
    const qint64 size = end - begin;
    qint64 quotes = 0;
    const char* counted = begin;
    for (int k = 1; k < parts; ++k) {
        const char* p = begin + size * k / parts;
        if (p <= bounds.back())
            continue;
        quotes += countQuotes(counted, p);
        counted = p;
        bool inside = quotes % 2 != 0;
        // A boundary right between CR and LF would count one line end twice.
        if (p[-1] == '\r' && *p == '\n')
            ++p;
        for (; p < end; ++p) {
            if (*p == '"') {
                inside = !inside;
            } else if (!inside && (*p == '\n' || *p == '\r')) {
                if (*p == '\r' && p + 1 < end && p[1] == '\n')
                    ++p;
                ++p;
                break;
            }
        }
        if (p >= end)
            break;
        quotes += countQuotes(counted, p);
        counted = p;
        bounds.push_back(p);
    }
    bounds.push_back(end);
    return bounds;
}

CommonException readError(const QString& fileName, qint64 line, const QString& reason)
{
    if (line > 0)
        return CommonException(QStringLiteral("%1: line %2: %3").arg(fileName).arg(line).arg(reason));
    return CommonException(QStringLiteral("%1: %2").arg(fileName, reason));
}

// The helper threads of one read; stops and joins them however the read ends.
class Helpers
{
public:
    explicit Helpers(std::atomic<bool>& stop)
        : m_stop(stop)
    {
    }
    ~Helpers()
    {
        m_stop = true;
        join();
    }
    template <typename F>
    void start(F&& f)
    {
        m_threads.emplace_back(std::forward<F>(f));
    }
    void join()
    {
        for (std::thread& thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    std::atomic<bool>& m_stop;
    std::vector<std::thread> m_threads;
};

} // namespace

const char* DatasetReader::Cancelled::what() const noexcept
{
    return "reading the dataset was cancelled";
}

Matrix DatasetReader::read(const QString& fileName, const Progress& progress, const std::atomic<bool>* cancel)
{
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    auto report = [&progress](double fraction) {
        if (progress)
            progress(fraction);
    };
    report(0.0);

    std::unique_ptr<Source> source;
    try {
        source = std::make_unique<Source>(fileName, cancel);
    } catch (const QString& reason) {
        throw readError(fileName, 0, reason);
    }
    const char* begin = source->data();
    const char* const end = begin + source->size();
    if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
        begin += 3; // byte order mark

    // The header: the first record that is not blank.
    const char* p = begin;
    qint64 headerLines = 0;
    {
        const char* q = p;
        qint64 lines = 0;
        std::vector<Field> fields;
        const RecordParser probe(',');
        while (probe.next(q, end, fields, lines) == RecordParser::Blank) {
            p = q;
            headerLines = lines;
        }
    }
    if (p >= end)
        throw readError(fileName, 0, QStringLiteral("no header row"));

    Layout layout;
    layout.delimiter = chooseDelimiter(p, end);
    {
        const RecordParser parser(layout.delimiter);
        std::vector<Field> fields;
        std::string unescaped;
        const qint64 line = headerLines + 1;
        const char* start = p;
        if (parser.next(p, end, fields, headerLines) != RecordParser::Record)
            throw readError(fileName, line, QString::fromLatin1(malformedReason));
        if (!isValidUtf8(start, static_cast<std::size_t>(p - start)))
            throw readError(fileName, line, QStringLiteral("the text is not valid UTF-8"));
        QSet<QString> seen;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view text = fieldText(fields[i], unescaped);
            const QString name = fromUtf8(text.data(), text.size()).trimmed();
            if (name.isEmpty())
                throw readError(fileName, line, QStringLiteral("column %1 of the header has no name").arg(i + 1));
            if (seen.contains(name))
                throw readError(fileName, line, QStringLiteral("the header names column '%1' twice").arg(name));
            seen.insert(name);
            layout.names.push_back(name);
            float wavenumber;
            const QByteArray trimmed = name.toUtf8();
            if (wavenumberOf(std::string_view(trimmed.constData(), static_cast<std::size_t>(trimmed.size())),
                             layout.delimiter == ';', &wavenumber)) {
                layout.spectralIndex.push_back(static_cast<int>(layout.leadingRow.size()));
                layout.metadataIndex.push_back(-1);
                layout.leadingRow.push_back(wavenumber);
            } else {
                layout.spectralIndex.push_back(-1);
                layout.metadataIndex.push_back(layout.metadataColumns++);
            }
        }
    }

    // The rows, in stretches of whole records parsed side by side.
    const qint64 total = end - p;
    const double share = 0.9 / static_cast<double>(std::max<qint64>(total, 1));
    const int threads = total < parallelThreshold ? 1 : qBound(1, QThread::idealThreadCount(), 8);
    const int parts = threads == 1 ? 1 : static_cast<int>(std::min<qint64>(threads * 4, total / (parallelThreshold / 2)));
    const std::vector<const char*> bounds = splitRecords(p, end, parts);
    std::vector<Chunk> chunks(bounds.size() - 1);
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        chunks[k].begin = bounds[k];
        chunks[k].end = bounds[k + 1];
    }

    std::atomic<std::size_t> nextChunk{0};
    std::atomic<std::size_t> firstFailed{chunks.size()}; // later chunks need not finish
    std::atomic<qint64> parsedBytes{0};
    std::atomic<bool> stop{false};
    std::mutex errorMutex;
    std::exception_ptr error; // guarded by errorMutex: the first exception of a helper

    // Parses chunks until none is left; the calling thread also reports progress.
    auto work = [&](bool reporting) {
        for (;;) {
            const std::size_t k = nextChunk++;
            if (k >= chunks.size() || stop.load())
                return;
            Chunk& chunk = chunks[k];
            const char* reached = chunk.begin;
            const char* released = chunk.begin;
            parseChunk(layout, chunk, [&](const char* position) {
                parsedBytes += position - reached;
                reached = position;
                if (position - released >= releaseStep) {
                    source->release(released, position);
                    released = position;
                }
                if (reporting)
                    report(share * static_cast<double>(parsedBytes.load()));
                return !stop.load() && !cancelled() && firstFailed.load() > k;
            });
            parsedBytes += chunk.end - reached;
            source->release(released, chunk.end);
            if (chunk.failed) {
                std::size_t expected = firstFailed.load();
                while (k < expected && !firstFailed.compare_exchange_weak(expected, k)) {
                }
            }
            if (reporting)
                report(share * static_cast<double>(parsedBytes.load()));
        }
    };
    {
        Helpers helpers(stop);
        for (int t = 1; t < std::min<int>(threads, static_cast<int>(chunks.size())); ++t) {
            helpers.start([&] {
                try {
                    work(false);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(errorMutex);
                    if (!error)
                        error = std::current_exception();
                    stop = true;
                }
            });
        }
        work(true);
        helpers.join();
    }
    if (error)
        std::rethrow_exception(error);
    if (cancelled())
        throw Cancelled();
    qint64 line = headerLines;
    qint64 rows = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.failed)
            throw readError(fileName, line + chunk.failure.line, chunk.failure.reason);
        line += chunk.lines;
        rows += chunk.rows;
    }

    // Everything parsed: now the dataset is made and filled, or not at all.
    const auto columns = static_cast<quint64>(layout.leadingRow.size());
    Matrix matrix = Matrix::create(static_cast<quint64>(rows), columns);
    const double steps = static_cast<double>(chunks.size() + static_cast<std::size_t>(layout.metadataColumns) + 1);
    double done = 0;
    if (columns > 0) {
        MatrixData* data = matrix.data();
        if (!data->writeValues(0, layout.leadingRow.data(), columns))
            throw readError(fileName, 0, QStringLiteral("cannot write the numbers file"));
        quint64 row = 0;
        for (Chunk& chunk : chunks) {
            if (cancelled())
                throw Cancelled();
            if (!data->writeValues((row + 1) * columns, chunk.numbers.data(), chunk.numbers.size()))
                throw readError(fileName, 0, QStringLiteral("cannot write the numbers file"));
            row += static_cast<quint64>(chunk.rows);
            chunk.numbers = std::vector<float>();
            report(0.9 + 0.1 * ++done / steps);
        }
    }
    std::vector<MetadataTableColumn> metadata(static_cast<std::size_t>(layout.metadataColumns));
    for (std::size_t m = 0; m < metadata.size(); ++m) {
        if (cancelled())
            throw Cancelled();
        metadata[m].reserve(rows);
        QHash<QString, quint32> pooled;
        for (Chunk& chunk : chunks)
            metadata[m].append(std::move(chunk.columns[m]), chunk.pools[m].deduplicating() ? &pooled : nullptr);
        report(0.9 + 0.1 * ++done / steps);
    }
    MetadataTable& table = matrix.metadata();
    for (std::size_t i = 0; i < layout.names.size(); ++i) {
        if (layout.metadataIndex[i] >= 0)
            table.setColumn(layout.names[i], std::move(metadata[static_cast<std::size_t>(layout.metadataIndex[i])]));
    }
    report(1.0);
    return matrix;
}
