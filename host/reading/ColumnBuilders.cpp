#include "host/reading/ColumnBuilders.h"

#include "host/reading/DatasetLayout.h"
#include "host/reading/NumberText.h"
#include "host/reading/RecordParser.h"

#include <string>

namespace {

// Rows between two looks at the stop flag and the progress.
constexpr qint64 tickRows = 4096;

} // namespace

ColumnBuilders::ColumnBuilders(const DatasetLayout& layout, qint64 fieldBytes)
    : m_layout(layout)
    , m_fieldBytes(fieldBytes)
    , m_columns(static_cast<std::size_t>(layout.metadataColumns))
    , m_pools(static_cast<std::size_t>(layout.metadataColumns))
{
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

bool ColumnBuilders::parse(const char* begin, const char* end, const Tick& tick)
{
    using NumberText::Parsed;
    const DatasetLayout& layout = m_layout;
    const RecordParser parser(layout.delimiter);
    const bool decimalComma = layout.delimiter == ';';
    const std::size_t width = layout.names.size();
    // A guess from the bytes, so that the vectors rarely grow: never more than the chunk holds.
    const qint64 guess = (end - begin) / static_cast<qint64>(2 * width + 1) + 1;
    m_numbers.reserve(static_cast<std::size_t>(guess) * layout.leadingRow.size() / 4);

    RecordParser::Fields fields;
    std::string unescaped;
    std::vector<std::size_t> hashes(width);
    std::vector<char> hashed(width);
    const char* p = begin;
    auto shown = [](const char* text, std::size_t length) {
        return NumberText::isValidUtf8(text, length) ? QString::fromUtf8(text, static_cast<int>(length)) : QString();
    };
    for (qint64 sinceTick = 0;;) {
        const qint64 recordLine = m_lines;
        const RecordParser::Result result = parser.next(p, end, fields, m_lines);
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
            hashed[i] = layout.metadataIndex[i] >= 0 && !field.escaped && field.length > 0
                        && !NumberText::mayBeNumber(field.text, field.text + field.length);
            if (hashed[i]) {
                hashes[i] = TextPool::hashOf(std::string_view(field.text, field.length));
                m_pools[static_cast<std::size_t>(layout.metadataIndex[i])].prefetch(hashes[i]);
            }
        }
        for (std::size_t i = 0; i < width; ++i) {
            const std::string_view text = RecordParser::text(fields[i], unescaped);
            const char* first = text.data();
            const char* last = first + text.size();
            const int spectral = layout.spectralIndex[i];
            if (spectral >= 0) {
                float value = 0;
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
            if (text.empty()) {
                column.appendInvalid();
                continue;
            }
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
            const quint32 number = hashed[i] ? m_pools[meta].add(text, hashes[i], &added)
                                             : m_pools[meta].add(text, &added);
            if (added && !NumberText::isValidUtf8(text.data(), text.size()))
                return fail(recordLine, QStringLiteral("the text is not valid UTF-8"));
            column.appendText(number);
        }
        ++m_rows;
        if (++sinceTick == tickRows) {
            sinceTick = 0;
            if (tick && !tick(p))
                return false;
        }
    }
}
