#include "host/reading/DatasetReader.h"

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

// The fields of one record; keeps its storage from record to record.
class Fields
{
public:
    void clear() { m_count = 0; }
    void push(const Field& field)
    {
        if (m_count < m_storage.size())
            m_storage[m_count] = field;
        else
            m_storage.push_back(field);
        ++m_count;
    }
    std::size_t size() const { return m_count; }
    const Field& operator[](std::size_t i) const { return m_storage[i]; }

private:
    std::vector<Field> m_storage;
    std::size_t m_count = 0;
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
    Result next(const char*& p, const char* end, Fields& fields, qint64& lines) const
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
                    const auto* quote = static_cast<const char*>(
                        std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                    if (!quote)
                        return Malformed; // the quote is never closed
                    lines += lineEnds(p, quote);
                    if (quote + 1 < end && quote[1] == '"') {
                        escaped = true;
                        p = quote + 2;
                        continue;
                    }
                    fields.push(Field{start, static_cast<std::size_t>(quote - start), escaped});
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
            fields.push(Field{start, static_cast<std::size_t>(stop - start), false});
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

// The distinct texts of a column as UTF-8 bytes, each with its number in order of appearance.
// Texts are compared as bytes, so no QString is made for a text seen before.
class TextPool
{
public:
    // The number of the text, added when new (then `added` is set).
    quint32 add(std::string_view text, bool* added) { return add(text, hashOf(text), added); }

    // The same with the text's hashOf() known.
    quint32 add(std::string_view text, std::size_t hash, bool* added)
    {
        if (m_slots.empty())
            m_slots.assign(1024, Slot());
        const Slot probe = slotOf(text, 0);
        std::size_t mask = m_slots.size() - 1;
        std::size_t i = hash & mask;
        for (;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.number == 0)
                break;
            if (slot.length == probe.length && slot.head[0] == probe.head[0] && slot.head[1] == probe.head[1]
                && (text.size() <= sizeof probe.head || equal(this->text(slot.number - 1), text))) {
                *added = false;
                return slot.number - 1;
            }
        }
        *added = true;
        m_keys.push_back(Key{hash, m_bytes.size(), text.size()});
        m_bytes.append(text.data(), text.size());
        const auto number = static_cast<quint32>(m_keys.size() - 1);
        if (2 * m_keys.size() > m_slots.size())
            rehash(2 * m_slots.size());
        else
            m_slots[i] = slotOf(text, number + 1);
        return number;
    }

    std::string_view text(quint32 number) const
    {
        const Key& key = m_keys[number];
        return std::string_view(m_bytes.data() + key.offset, key.length);
    }

    std::size_t size() const { return m_keys.size(); }

    // Asks for the slot where a look-up of the hash starts, so that the look-ups of a record's
    // texts overlap their waits for memory.
    void prefetch(std::size_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

private:
    struct Key
    {
        std::size_t hash;
        std::size_t offset;
        std::size_t length;
    };

public:
    // Texts in data files are short: eight bytes per multiply, then a final mix.
    static std::size_t hashOf(std::string_view text)
    {
        quint64 h = 0x9E3779B97F4A7C15ULL ^ text.size();
        const char* p = text.data();
        std::size_t n = text.size();
        for (; n >= 8; n -= 8, p += 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
            h ^= h >> 32;
        }
        if (n > 0) {
            quint64 word = 0;
            std::memcpy(&word, p, n);
            h = (h ^ word) * 0xFF51AFD7ED558CCDULL;
        }
        h ^= h >> 29;
        h *= 0xC4CEB9FE1A85EC53ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }

private:
    // Short texts compare faster byte by byte than through a library call.
    static bool equal(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        if (a.size() > 16)
            return std::memcmp(a.data(), b.data(), a.size()) == 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    void rehash(std::size_t size)
    {
        m_slots.assign(size, Slot());
        const std::size_t mask = size - 1;
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            std::size_t i = m_keys[k].hash & mask;
            while (m_slots[i].number != 0)
                i = (i + 1) & mask;
            m_slots[i] = slotOf(text(static_cast<quint32>(k)), static_cast<quint32>(k + 1));
        }
    }

    // A slot holds the length and the first 16 bytes of its text: most texts in data files are
    // that short, so a look-up reads one slot and nothing else.
    struct Slot
    {
        quint32 number = 0; // key number + 1, 0 when free
        quint32 length = 0;
        quint64 head[2] = {0, 0};
    };

    static Slot slotOf(std::string_view text, quint32 number)
    {
        Slot slot;
        slot.number = number;
        slot.length = static_cast<quint32>(text.size());
        std::memcpy(slot.head, text.data(), std::min(text.size(), sizeof slot.head));
        return slot;
    }

    std::vector<Slot> m_slots; // open addressing
    std::vector<Key> m_keys;
    std::string m_bytes; // the texts back to back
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
    std::vector<float> numbers;               // row after row
    std::vector<MetadataTableColumn> columns; // text cells hold numbers in pools
    std::vector<TextPool> pools;
    bool complete = false; // parsed to its end without a fault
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

    Fields fields;
    std::string unescaped;
    std::vector<std::size_t> hashes(width);
    std::vector<char> hashed(width);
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
        if (result == RecordParser::End) {
            chunk.complete = true;
            return;
        }
        if (result == RecordParser::Blank)
            continue;
        if (result == RecordParser::Malformed)
            return fail(recordLine, QString::fromLatin1(malformedReason));
        if (fields.size() != width) {
            return fail(recordLine,
                        QStringLiteral("expected %1 fields as in the header, found %2").arg(width).arg(fields.size()));
        }
        // The texts' slots first, all of them, then the cells.
        for (std::size_t i = 0; i < width; ++i) {
            const Field& field = fields[i];
            hashed[i] = layout.metadataIndex[i] >= 0 && !field.escaped && field.length > 0
                        && !mayBeNumber(field.text, field.text + field.length);
            if (hashed[i]) {
                hashes[i] = TextPool::hashOf(std::string_view(field.text, field.length));
                chunk.pools[static_cast<std::size_t>(layout.metadataIndex[i])].prefetch(hashes[i]);
            }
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
                    return fail(
                        recordLine,
                        QStringLiteral("the number '%1' in column '%2' is out of range").arg(shown, layout.names[i]));
                }
                return fail(
                    recordLine,
                    QStringLiteral("spectral value '%1' in column '%2' is not a number").arg(shown, layout.names[i]));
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
            bool added;
            const quint32 number = hashed[i] ? chunk.pools[meta].add(text, hashes[i], &added)
                                             : chunk.pools[meta].add(text, &added);
            if (added && !isValidUtf8(text.data(), text.size()))
                return fail(recordLine, QStringLiteral("the text is not valid UTF-8"));
            column.appendText(number);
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
    int score = 0; // fields of the sample that read as numbers, less texts holding a candidate
};

Candidate tryDelimiter(char delimiter, const char* p, const char* end)
{
    const RecordParser parser(delimiter);
    Candidate candidate{delimiter};
    Fields fields;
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
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view text = fieldText(fields[i], unescaped);
            qint64 integer;
            double real;
            const Parsed parsed = parseNumber<double>(text.data(), text.data() + text.size(), delimiter == ';',
                                                      &integer, &real);
            if (parsed == Parsed::Integer || parsed == Parsed::Real)
                ++candidate.score;
            else if (text.find_first_of(",;\t") != std::string_view::npos)
                --candidate.score; // likely split at the wrong character
        }
        ++records;
    }
    return candidate;
}

// The delimiter whose header field count the first rows repeat; among those the one that
// splits the most fields, then the one whose fields read as numbers and not as texts holding
// another delimiter, then comma, semicolon, tab.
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
            better = consistent && c.score > best.score;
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
    // Throws the reason as a QString when the file cannot be opened or read, Cancelled when
    // `cancel` is raised while a stream is read.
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

// Quotes and line-end bytes of a stretch of the file, counted eight bytes at a time.
struct ByteCounts
{
    qint64 quotes = 0;
    qint64 lineEnds = 0; // LF and CR bytes: CR LF counts twice
};

ByteCounts countBytes(const char* begin, const char* end)
{
    const quint64 ones = 0x0101010101010101ULL;
    const quint64 low7 = 0x7F7F7F7F7F7F7F7FULL;
    // 0x80 in each byte of `word` that equals the byte repeated in `pattern`.
    auto equal = [&](quint64 word, quint64 pattern) {
        const quint64 x = word ^ pattern;
        return ~(((x & low7) + low7) | x | low7);
    };
    auto count = [&](quint64 marks) { return static_cast<qint64>(((marks >> 7) * ones) >> 56); };
    ByteCounts counts;
    const char* p = begin;
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        counts.quotes += count(equal(word, ones * '"'));
        counts.lineEnds += count(equal(word, ones * '\n') | equal(word, ones * '\r'));
    }
    for (; p < end; ++p) {
        counts.quotes += *p == '"';
        counts.lineEnds += *p == '\n' || *p == '\r';
    }
    return counts;
}

// Runs f(i) for i in [0, n) on up to `threads` threads, the calling one included.
template <typename F>
void parallelFor(int n, int threads, F&& f)
{
    std::atomic<int> next{0};
    auto run = [&] {
        for (int i = next++; i < n; i = next++)
            f(i);
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::min(threads, n); ++t)
        helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers)
        helper.join();
}

// Splits [begin, end) at the given tentative points into stretches of whole records.
// `quotesBefore[k]` is the number of quotes between `begin` and point k. A record may hold line
// ends inside quotes: a line end ends a record only after an even number of quotes.
std::vector<const char*> splitRecords(const char* begin, const char* end, const std::vector<const char*>& points,
                                      const std::vector<qint64>& quotesBefore)
{
    std::vector<const char*> bounds{begin};
    for (std::size_t k = 1; k < points.size(); ++k) {
        const char* p = points[k];
        if (p <= bounds.back())
            continue;
        bool inside = quotesBefore[k] % 2 != 0;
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
        Fields fields;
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
        Fields fields;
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
    // Stretches of about half a megabyte and more, at most 64, however many threads there are.
    const int parts = total < parallelThreshold
                          ? 1
                          : static_cast<int>(std::min<qint64>(64, total / (parallelThreshold / 2)));
    const int threads = qBound(1, QThread::idealThreadCount(), 8);
    // Quotes and line ends counted side by side: the quotes before a point tell whether it lies
    // inside a quoted field, the line ends bound the number of rows.
    std::vector<const char*> points(static_cast<std::size_t>(parts) + 1);
    for (int k = 0; k <= parts; ++k)
        points[static_cast<std::size_t>(k)] = p + total * k / parts;
    std::vector<ByteCounts> counts(static_cast<std::size_t>(parts));
    parallelFor(parts, threads, [&](int k) {
        counts[static_cast<std::size_t>(k)] = countBytes(points[static_cast<std::size_t>(k)],
                                                         points[static_cast<std::size_t>(k) + 1]);
    });
    std::vector<qint64> quotesBefore(points.size(), 0);
    qint64 mostRows = 1;
    for (int k = 0; k < parts; ++k) {
        quotesBefore[static_cast<std::size_t>(k) + 1] = quotesBefore[static_cast<std::size_t>(k)]
                                                        + counts[static_cast<std::size_t>(k)].quotes;
        mostRows += counts[static_cast<std::size_t>(k)].lineEnds;
    }
    const std::vector<const char*> bounds = splitRecords(p, end, points, quotesBefore);
    std::vector<Chunk> chunks(bounds.size() - 1);
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        chunks[k].begin = bounds[k];
        chunks[k].end = bounds[k + 1];
    }

    // Finished stretches are moved, in file order, into the columns of the whole dataset as soon
    // as those before them are in, so only the stretches in flight exist twice. The whole columns
    // are reserved for the most rows the file can hold: pages never written are never resident.
    const auto spectralColumns = static_cast<quint64>(layout.leadingRow.size());
    std::vector<float> numbers;
    numbers.reserve(static_cast<std::size_t>(mostRows) * spectralColumns);
    std::vector<MetadataTableColumn> metadata(static_cast<std::size_t>(layout.metadataColumns));
    // Per column: its distinct texts so far, numbered as in the column's pool, so a text
    // repeated across stretches is one QString; until the column shows itself to be mostly
    // distinct texts (ids), when looking them up would cost for nothing.
    std::vector<TextPool> pooled(metadata.size());
    std::vector<bool> sharing(metadata.size(), true);
    for (MetadataTableColumn& column : metadata)
        column.reserve(mostRows);
    qint64 rows = 0;
    std::size_t merged = 0; // stretches moved so far
    std::mutex mergeMutex;  // guards numbers, metadata, pooled, sharing, rows and merged
    std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[chunks.size()]());
    std::vector<quint32> poolIndex;
    // Moves the finished stretches next in line; needs mergeMutex.
    auto merge = [&] {
        while (merged < chunks.size() && finished[merged].load(std::memory_order_acquire)) {
            Chunk& chunk = chunks[merged];
            if (!chunk.complete)
                return; // failed or stopped: the read ends with an error
            numbers.insert(numbers.end(), chunk.numbers.begin(), chunk.numbers.end());
            chunk.numbers = std::vector<float>();
            for (std::size_t m = 0; m < metadata.size(); ++m) {
                const TextPool& texts = chunk.pools[m];
                poolIndex.resize(texts.size());
                for (quint32 k = 0; k < texts.size(); ++k) {
                    const std::string_view text = texts.text(k);
                    bool added = true;
                    if (sharing[m])
                        poolIndex[k] = pooled[m].add(text, &added);
                    if (added)
                        poolIndex[k] = metadata[m].addText(fromUtf8(text.data(), text.size()));
                }
                metadata[m].append(chunk.columns[m], poolIndex.data());
                if (sharing[m] && rows + chunk.rows >= 65536
                    && 10 * static_cast<qint64>(pooled[m].size()) > 9 * (rows + chunk.rows)) {
                    sharing[m] = false;
                    pooled[m] = TextPool();
                }
            }
            chunk.columns = std::vector<MetadataTableColumn>();
            chunk.pools = std::vector<TextPool>();
            rows += chunk.rows;
            ++merged;
        }
    };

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
            finished[k].store(true, std::memory_order_release);
            {
                // Whoever finds the merge free moves what is ready; what it misses, the next does.
                std::unique_lock<std::mutex> lock(mergeMutex, std::try_to_lock);
                if (lock.owns_lock())
                    merge();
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
    merge();
    if (merged < chunks.size()) {
        qint64 line = headerLines;
        for (const Chunk& chunk : chunks) {
            if (chunk.failed)
                throw readError(fileName, line + chunk.failure.line, chunk.failure.reason);
            line += chunk.lines;
        }
        throw Cancelled(); // stopped without a fault: only a cancel stops a stretch
    }

    // Everything parsed: now the dataset is made and filled, or not at all.
    Matrix matrix = Matrix::create(static_cast<quint64>(rows), spectralColumns);
    if (spectralColumns > 0) {
        MatrixData* data = matrix.data();
        if (!data->writeValues(0, layout.leadingRow.data(), spectralColumns)
            || !data->writeValues(spectralColumns, numbers.data(), numbers.size())) {
            throw readError(fileName, 0, QStringLiteral("cannot write the numbers file"));
        }
        numbers = std::vector<float>();
    }
    report(0.95);
    if (cancelled())
        throw Cancelled();
    MetadataTable& table = matrix.metadata();
    for (std::size_t i = 0; i < layout.names.size(); ++i) {
        if (layout.metadataIndex[i] >= 0)
            table.setColumn(layout.names[i], std::move(metadata[static_cast<std::size_t>(layout.metadataIndex[i])]));
    }
    report(1.0);
    return matrix;
}
