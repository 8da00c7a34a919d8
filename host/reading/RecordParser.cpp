#include "host/reading/RecordParser.h"

#include <cstring>

RecordParser::RecordParser(char delimiter)
    : m_delimiter(delimiter)
{
    std::memset(m_special, 0, sizeof m_special);
    m_special[static_cast<unsigned char>(delimiter)] = true;
    m_special[static_cast<unsigned char>('\n')] = true;
    m_special[static_cast<unsigned char>('\r')] = true;
    m_special[static_cast<unsigned char>('"')] = true;
}

RecordParser::Result RecordParser::next(const char*& p, const char* end, Fields& fields, qint64& lines) const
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
    // Line ends inside quoted fields are counted only when the record is whole, so that a
    // fault is reported at the line where its record starts.
    qint64 quotedLines = 0;
    // After a field, at a delimiter, a line end or the end of the input: passes a delimiter
    // (false, another field follows) or the line end (true, the record is whole).
    auto recordEnds = [&] {
        if (p < end && *p == m_delimiter) {
            ++p;
            return false;
        }
        lines += quotedLines;
        if (p < end)
            passLineEnd(p, end, lines);
        return true;
    };
    for (;;) {
        p = skipBlanks(p, end);
        if (p < end && *p == '"') {
            ++p;
            const char* start = p;
            bool escaped = false;
            for (;;) {
                const auto* quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                if (!quote)
                    return UnclosedQuote;
                quotedLines += lineEnds(p, quote);
                if (quote + 1 < end && quote[1] == '"') {
                    escaped = true;
                    p = quote + 2;
                    continue;
                }
                fields.push(Field{start, static_cast<std::size_t>(quote - start), escaped});
                p = skipBlanks(quote + 1, end);
                break;
            }
            if (p < end && *p != m_delimiter && *p != '\n' && *p != '\r')
                return TextAfterQuote;
            if (recordEnds())
                return Record;
            continue;
        }
        const char* start = p;
        while (p < end && !m_special[static_cast<unsigned char>(*p)])
            ++p;
        if (p < end && *p == '"')
            return QuoteInField;
        const char* stop = p;
        while (stop > start && isBlank(stop[-1]))
            --stop;
        fields.push(Field{start, static_cast<std::size_t>(stop - start), false});
        if (recordEnds())
            return Record;
    }
}

QString RecordParser::reason(Result result)
{
    switch (result) {
    case UnclosedQuote:
        return QStringLiteral("a quoted field is not closed");
    case QuoteInField:
        return QStringLiteral("a quote inside a field that does not start with one "
                              "(put the whole field in quotes and double the quotes inside it)");
    case TextAfterQuote:
        return QStringLiteral("text follows the closing quote of a field");
    default:
        return QString();
    }
}

std::string_view RecordParser::text(const Field& field, std::string& buffer)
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

qint64 RecordParser::lineEnds(const char* p, const char* end)
{
    qint64 count = 0;
    for (; p < end; ++p)
        count += *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
    return count;
}

const char* RecordParser::lastRecordEnd(const char* begin, const char* end)
{
    // The quotes before a point tell whether it lies inside a quoted field: count them all, then
    // walk back from the end (a record is short) keeping the count of those before.
    qint64 quotes = 0;
    for (const char* p = begin; p < end; ++quotes, ++p) {
        p = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        if (!p)
            break;
    }
    for (const char* p = end; p > begin; --p) {
        const char c = p[-1];
        if (c == '"') {
            --quotes;
        } else if ((c == '\n' || c == '\r') && quotes % 2 == 0) {
            // A CR at the very end may be the first half of a CR LF that the next bytes finish.
            if (c == '\r' && p == end)
                continue;
            return p;
        }
    }
    return nullptr;
}

const char* RecordParser::openFieldStart(const char* begin, const char* end) const
{
    const char* start = begin;
    bool quoted = false;
    for (const char* p = begin; p < end; ++p) {
        if (*p == '"')
            quoted = !quoted;
        else if (*p == m_delimiter && !quoted)
            start = p + 1;
    }
    return start;
}
