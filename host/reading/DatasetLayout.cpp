/*
 * Works out a dataset's column layout from the start of its bytes. chooseDelimiter tries comma,
 * semicolon and tab in turn through tryDelimiter, which parses a sample of records and scores
 * them, and keeps the best by consistency, field count and score. readHeader then splits the
 * header record with the chosen delimiter and sorts each column as spectral, when its name reads
 * as a wavenumber, or as metadata.
 */
#include "host/reading/DatasetLayout.h"

#include "host/reading/NumberText.h"
#include "host/reading/RecordParser.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <string>

namespace {

// The header record with one candidate delimiter, and whether the first rows agree with it.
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
    RecordParser::Fields fields;
    std::string unescaped;
    qint64 lines = 0;
    int records = 0;
    // New records stop being started after 1 MiB of sample or 21 records, the header and up to
    // twenty rows, whichever comes first; a record that starts inside the sample may still run
    // past it.
    const char* sampleEnd = p + std::min<qint64>(end - p, 1 << 20);
    candidate.consistent = true;
    while (records < 21 && p < sampleEnd) {
        const RecordParser::Result result = parser.next(p, end, fields, lines);
        if (result == RecordParser::End)
            break;
        if (result == RecordParser::Blank)
            continue;
        // A record that RecordParser refuses makes the candidate inconsistent at once.
        if (result != RecordParser::Record) {
            candidate.consistent = false;
            break;
        }
        // The header's field count is the one each later record must repeat.
        if (records == 0)
            candidate.fields = fields.size();
        else if (fields.size() != candidate.fields)
            candidate.consistent = false;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string_view text = RecordParser::text(fields[i], unescaped);
            qint64 integer;
            double real;
            // With a semicolon delimiter a decimal comma counts as a number, so '1,5' adds to the
            // score instead of taking from it.
            const NumberText::Parsed parsed = NumberText::parseNumber<double>(text.data(), text.data() + text.size(),
                                                                              delimiter == ';', &integer, &real);
            if (parsed == NumberText::Parsed::Integer || parsed == NumberText::Parsed::Real)
                ++candidate.score;
            else if (text.find_first_of(",;\t") != std::string_view::npos)
                --candidate.score; // likely split at the wrong character
        }
        ++records;
    }
    return candidate;
}

} // namespace

char DatasetLayout::chooseDelimiter(const char* p, const char* end)
{
    const char order[3] = {',', ';', '\t'};
    Candidate best{0};
    bool bestConsistent = false;
    for (char delimiter : order) {
        const Candidate c = tryDelimiter(delimiter, p, end);
        // A single field is no split, so a candidate that is consistent with only one field is
        // treated as inconsistent.
        const bool consistent = c.consistent && c.fields > 1;
        bool better;
        // Example: header 'a;b;c' with rows '1,5;2,5;3': comma splits the header into 1 field and
        // the rows into 3, so it is inconsistent; semicolon gives 3 fields everywhere and replaces
        // it. Ties keep the earlier candidate, because `better` needs a strict gain.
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

QString DatasetLayout::readHeader(const char*& p, const char* end, qint64& lines)
{
    const RecordParser parser(delimiter);
    RecordParser::Fields fields;
    std::string unescaped;
    const char* start = p;
    const RecordParser::Result result = parser.next(p, end, fields, lines);
    if (result != RecordParser::Record)
        return RecordParser::reason(result);
    // The UTF-8 check covers the whole header record's bytes at once, before any name is made.
    if (!NumberText::isValidUtf8(start, static_cast<std::size_t>(p - start)))
        return QStringLiteral("the text is not valid UTF-8");
    QSet<QString> seen;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::string_view text = RecordParser::text(fields[i], unescaped);
        if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return QStringLiteral("column %1 of the header is longer than 2 GiB").arg(i + 1);
        // Names are trimmed before the empty and duplicate checks, so ' a' and 'a' count as the
        // same name.
        const QString name = QString::fromUtf8(text.data(), static_cast<int>(text.size())).trimmed();
        if (name.isEmpty())
            return QStringLiteral("column %1 of the header has no name").arg(i + 1);
        if (seen.contains(name))
            return QStringLiteral("the header names column '%1' twice").arg(name);
        seen.insert(name);
        names.push_back(name);
        float wavenumber;
        const QByteArray trimmed = name.toUtf8();
        // A name that reads as a wavenumber makes a spectral column whose number joins leadingRow
        // in header order; any other name takes the next metadata index.
        if (NumberText::wavenumberOf(std::string_view(trimmed.constData(), static_cast<std::size_t>(trimmed.size())),
                                     delimiter == ';', &wavenumber)) {
            spectralIndex.push_back(static_cast<int>(leadingRow.size()));
            metadataIndex.push_back(-1);
            leadingRow.push_back(wavenumber);
        } else {
            spectralIndex.push_back(-1);
            metadataIndex.push_back(metadataColumns++);
        }
    }
    return QString();
}
