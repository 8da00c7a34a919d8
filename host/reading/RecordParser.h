#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Splits records in strict CSV: a quote only opens a field (after blanks), doubled quotes stand
// for one inside it, only blanks may follow the closing quote. Unquoted fields lose their
// surrounding blanks. A record ends at LF, CR LF or a lone CR, outside quotes.
class RecordParser
{
public:
    enum Result { Record, Blank, End, UnclosedQuote, QuoteInField, TextAfterQuote };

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

    explicit RecordParser(char delimiter);

    char delimiter() const { return m_delimiter; }

    // Reads the record at p and moves p past its line end; `lines` grows by the line ends passed.
    // A result past End is a fault of the record that starts at the line before p moved.
    Result next(const char*& p, const char* end, Fields& fields, qint64& lines) const;

    // What a user reads for a faulty record.
    static QString reason(Result result);
    // The text of a field with doubled quotes made single (in `buffer` when it has any).
    static std::string_view text(const Field& field, std::string& buffer);
    // Line ends in [p, end): LF, CR LF and lone CR count once each.
    static qint64 lineEnds(const char* p, const char* end);
    // Where the last whole record of [begin, end) ends, when `begin` starts a record: just past a
    // line end outside quotes (counted from `begin`), never between a CR and the LF that may
    // follow past `end`. Null when there is none.
    static const char* lastRecordEnd(const char* begin, const char* end);
    // Where the field being read at `end` starts, in the record that starts at `begin`.
    const char* openFieldStart(const char* begin, const char* end) const;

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
