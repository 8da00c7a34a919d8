#include "host/DatasetReader.h"

#include "data/CommonException.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVariant>

#include <csv.h>

#include <charconv>
#include <string>
#include <vector>

namespace {

struct ParseError
{
    qint64 line;
    QString reason;
};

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

// The whole text as a number of type T (a leading '+' allowed), or false.
template <typename T>
bool parseWhole(const std::string& text, T* value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    if (begin == end)
        return false;
    T parsed{};
    const auto result = std::from_chars(begin, end, parsed);
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    *value = parsed;
    return true;
}

bool parseDouble(const std::string& text, double* value)
{
    return parseWhole(text, value);
}

bool parseInteger(const std::string& text, qint64* value)
{
    return parseWhole(text, value);
}

QVariant typedCell(const std::string& text)
{
    if (text.empty())
        return QVariant();
    qint64 integer;
    if (parseInteger(text, &integer))
        return QVariant(integer);
    double number;
    if (parseDouble(text, &number))
        return QVariant(number);
    return QVariant(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

char guessDelimiter(const QByteArray& firstLine)
{
    int counts[3] = {0, 0, 0};
    const char candidates[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : firstLine) {
        if (c == '"')
            quoted = !quoted;
        for (int k = 0; k < 3 && !quoted; ++k)
            counts[k] += c == candidates[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k) {
        if (counts[k] > counts[best])
            best = k;
    }
    return candidates[best];
}

int spaceOnly(unsigned char c)
{
    return c == ' ' ? CSV_SPACE : 0;
}

// Turns records into columns; the first record is the header.
class Collector
{
public:
    qint64 line = 0;           // physical line being parsed
    qint64 recordLine = 0;     // line where the current record started
    std::vector<std::string> fields;

    std::vector<QString> names;
    std::vector<int> spectralIndex; // per column: index among the spectral columns, or -1
    std::vector<float> leadingRow;
    std::vector<float> numbers;     // row after row
    std::vector<std::vector<QVariant>> metadata;
    qint64 rows = 0;
    bool failed = false;
    ParseError error{0, QString()};

    void fail(const QString& reason)
    {
        if (!failed) {
            failed = true;
            error = ParseError{recordLine, reason};
        }
    }

    void endRecord()
    {
        if (failed) {
            fields.clear();
            return;
        }
        if (names.empty())
            takeHeader();
        else
            takeRow();
        fields.clear();
    }

private:
    void takeHeader()
    {
        QSet<QString> seen;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const QString name = QString::fromUtf8(fields[i].data(), static_cast<int>(fields[i].size())).trimmed();
            if (name.isEmpty())
                return fail(QStringLiteral("column %1 of the header has no name").arg(i + 1));
            if (seen.contains(name))
                return fail(QStringLiteral("the header names column '%1' twice").arg(name));
            seen.insert(name);
            names.push_back(name);
            double wavenumber;
            if (parseDouble(fields[i], &wavenumber)) {
                spectralIndex.push_back(static_cast<int>(leadingRow.size()));
                leadingRow.push_back(static_cast<float>(wavenumber));
            } else {
                spectralIndex.push_back(-1);
                metadata.emplace_back();
            }
        }
    }

    void takeRow()
    {
        if (fields.size() != names.size()) {
            return fail(QStringLiteral("expected %1 fields as in the header, found %2")
                            .arg(names.size())
                            .arg(fields.size()));
        }
        std::size_t meta = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (spectralIndex[i] >= 0) {
                double value;
                if (!parseDouble(fields[i], &value)) {
                    return fail(QStringLiteral("spectral value '%1' in column '%2' is not a number")
                                    .arg(QString::fromUtf8(fields[i].data(), static_cast<int>(fields[i].size())),
                                         names[i]));
                }
                numbers.push_back(static_cast<float>(value));
            } else {
                metadata[meta++].push_back(typedCell(fields[i]));
            }
        }
        ++rows;
    }
};

void onField(void* text, std::size_t length, void* data)
{
    auto* collector = static_cast<Collector*>(data);
    if (collector->fields.empty())
        collector->recordLine = collector->line;
    collector->fields.emplace_back(static_cast<const char*>(text), length);
}

void onRecord(int, void* data)
{
    static_cast<Collector*>(data)->endRecord();
}

CommonException readError(const QString& fileName, qint64 line, const QString& reason)
{
    if (line > 0)
        return CommonException(QStringLiteral("%1: line %2: %3").arg(fileName).arg(line).arg(reason));
    return CommonException(QStringLiteral("%1: %2").arg(fileName, reason));
}

} // namespace

Matrix DatasetReader::read(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw readError(fileName, 0, QStringLiteral("cannot open the file: %1").arg(file.errorString()));

    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw readError(fileName, 0, QStringLiteral("cannot start the CSV parser"));
    csv_set_space_func(&parser, spaceOnly);

    Collector collector;
    bool delimiterChosen = false;
    while (!file.atEnd() && !collector.failed) {
        QByteArray line = file.readLine();
        ++collector.line;
        if (collector.line == 1 && line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3); // byte order mark
        if (!isValidUtf8(line.constData(), static_cast<std::size_t>(line.size()))) {
            csv_free(&parser);
            throw readError(fileName, collector.line, QStringLiteral("the text is not valid UTF-8"));
        }
        if (!delimiterChosen && !line.trimmed().isEmpty()) {
            csv_set_delim(&parser, static_cast<unsigned char>(guessDelimiter(line)));
            delimiterChosen = true;
        }
        if (csv_parse(&parser, line.constData(), static_cast<std::size_t>(line.size()), onField, onRecord, &collector)
            != static_cast<std::size_t>(line.size())) {
            const QString reason = QString::fromUtf8(csv_strerror(csv_error(&parser)));
            csv_free(&parser);
            throw readError(fileName, collector.line, QStringLiteral("malformed CSV: %1").arg(reason));
        }
    }
    if (file.error() != QFileDevice::NoError) {
        csv_free(&parser);
        throw readError(fileName, collector.line, QStringLiteral("cannot read the file: %1").arg(file.errorString()));
    }
    if (!collector.failed && csv_fini(&parser, onField, onRecord, &collector) != 0) {
        const QString reason = QString::fromUtf8(csv_strerror(csv_error(&parser)));
        csv_free(&parser);
        throw readError(fileName, collector.line, QStringLiteral("malformed CSV: %1").arg(reason));
    }
    csv_free(&parser);

    if (collector.failed)
        throw readError(fileName, collector.error.line, collector.error.reason);
    if (collector.names.empty())
        throw readError(fileName, 0, QStringLiteral("no header row"));

    const quint64 columns = collector.leadingRow.size();
    Matrix matrix = Matrix::create(static_cast<quint64>(collector.rows), columns);
    if (columns > 0) {
        MatrixData* data = matrix.data();
        if (!data->writeValues(0, collector.leadingRow.data(), columns)
            || !data->writeValues(columns, collector.numbers.data(), collector.numbers.size())) {
            throw readError(fileName, 0, QStringLiteral("cannot write the numbers file"));
        }
    }
    MetadataTable& metadata = matrix.metadata();
    std::size_t meta = 0;
    for (std::size_t i = 0; i < collector.names.size(); ++i) {
        if (collector.spectralIndex[i] < 0)
            metadata.setColumn(collector.names[i], std::move(collector.metadata[meta++]));
    }
    return matrix;
}
