/*
 * Writes chosen dataset rows to a delimited text file in one pass. columnsOf fixes the column list
 * and the delimiter, and write checks the row indices and writes a header line. It then walks the
 * rows in runs of consecutive indices, reading each run's metadata with one readRows call and its
 * spectral values with one mapping. Cell texts come from appendReal, appendSpectral and appendText
 * and gather in a string that goes to the file about once per mebibyte. Output goes through
 * QSaveFile, so the target is replaced only at commit and any exception before that leaves it as
 * it was.
 */
#include "host/reading/DatasetWriter.h"

#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "data/MetadataTable.h"

#include <QSaveFile>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>

namespace {

// Rows read with one lock of the metadata and one mapping of the numbers file.
constexpr qint64 runRows = 4096;
// Bytes gathered before they go to the file.
constexpr std::size_t flushBytes = 1 << 20;

// One column of the file: a spectral value index or a metadata column index.
struct Column
{
    QString name;
    // Exactly one of spectral and metadata is set by columnsOf: spectral counts spectral columns
    // in file order, metadata indexes the table's columnNames().
    int spectral = -1;
    int metadata = -1;
};

CommonException writeError(const QString& fileName, const QString& reason)
{
    return CommonException(QStringLiteral("%1: %2").arg(fileName, reason));
}

// The file's columns, checked against the dataset as it is now.
std::vector<Column> columnsOf(const Matrix& matrix, char* delimiter, const QString& fileName)
{
    // An empty name list is taken as a dataset with no file: metadata columns first, then one
    // unnamed column per spectral index, comma-delimited.
    const MatrixData::FileColumns file = matrix.data()->fileColumns();
    const MetadataTable& table = matrix.metadata();
    const QVector<QString> names = table.columnNames();
    std::vector<Column> columns;
    if (file.names.empty()) {
        *delimiter = ',';
        for (int m = 0; m < names.size(); ++m)
            columns.push_back({names.at(m), -1, m});
        for (quint64 k = 0; k < matrix.columns(); ++k)
            columns.push_back({QString(), static_cast<int>(k), -1});
        return columns;
    }
    *delimiter = file.delimiter;
    int spectral = 0;
    // For names {id, 1000, 1001} with spectral flags {false, true, true}, id becomes a metadata
    // column and 1000 and 1001 become spectral 0 and 1.
    for (std::size_t i = 0; i < file.names.size(); ++i) {
        if (file.spectral[i]) {
            columns.push_back({file.names[i], spectral++, -1});
            continue;
        }
        // Metadata columns are matched by name, so one renamed or removed since reading throws,
        // and one added since is simply not listed.
        const int m = names.indexOf(file.names[i]);
        if (m < 0)
            throw writeError(fileName, QStringLiteral("the dataset has lost its column '%1'").arg(file.names[i]));
        columns.push_back({file.names[i], -1, m});
    }
    if (static_cast<quint64>(spectral) != matrix.columns())
        throw writeError(
            fileName,
            QStringLiteral("the dataset has %1 spectral columns, its file had %2").arg(matrix.columns()).arg(spectral));
    return columns;
}

bool onlyDigits(const char* begin, const char* end)
{
    // The minus is accepted so that "-3" also gains ".0"; texts with '.', an exponent, "inf" or
    // "NaN" are left as they are.
    return std::all_of(begin, end, [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

// The shortest text that reads back as the same number; NaN as the reader's "NaN".
template <typename Number>
void appendNumber(std::string& out, Number value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    char text[64];
    // Without a format, to_chars gives the shortest text that reads back as the same value; 64
    // bytes hold any double.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

} // namespace

void DatasetWriter::appendReal(std::string& out, double value)
{
    // Only the text just appended is checked: 3.0 gives "3", which becomes "3.0", while 2.5 gives
    // "2.5" and stays.
    const std::size_t start = out.size();
    appendNumber(out, value);
    // "3" would read back as an integer: a real number keeps its point.
    if (onlyDigits(out.data() + start, out.data() + out.size()))
        out += ".0";
}

void DatasetWriter::appendSpectral(std::string& out, float value)
{
    // Spectral values get no forced point.
    appendNumber(out, value);
}

void DatasetWriter::appendText(std::string& out, const QString& text, char delimiter)
{
    const QByteArray bytes = text.toUtf8();
    // Quoted where the reader would split the field (at any delimiter it might choose), end the
    // record, or trim surrounding blanks; an empty text is quoted so that a record of one empty
    // field is not a blank line.
    const bool quoted = bytes.isEmpty() || bytes.contains('"') || bytes.contains(',') || bytes.contains(';')
                        || bytes.contains('\t') || bytes.contains('\n') || bytes.contains('\r')
                        || bytes.contains(delimiter) || bytes.front() == ' ' || bytes.back() == ' ';
    if (!quoted) {
        out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return;
    }
    // Quotes inside are doubled, so a"b is written as "a""b".
    out += '"';
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void DatasetWriter::write(const Matrix& matrix, const std::vector<qint64>& rows, const QString& fileName,
                          const Progress& progress, const std::atomic<bool>* cancel)
{
    char delimiter = ',';
    // Columns and row indices are checked before the file is opened, so these errors leave the
    // target untouched.
    const std::vector<Column> columns = columnsOf(matrix, &delimiter, fileName);
    const auto datasetRows = static_cast<qint64>(matrix.rows());
    for (qint64 row : rows) {
        if (row < 0 || row >= datasetRows)
            throw writeError(fileName,
                             QStringLiteral("row %1 is not in the dataset (%2 rows)").arg(row + 1).arg(datasetRows));
    }

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw writeError(fileName, file.errorString());
    std::string out;
    // The reserve goes past flushBytes because a flush comes only after a whole row, so one row
    // can carry the string over the threshold.
    out.reserve(flushBytes + 65536);
    // A short write throws; the uncommitted QSaveFile is then dropped and the target stays as it
    // was.
    const auto flush = [&] {
        if (file.write(out.data(), static_cast<qint64>(out.size())) != static_cast<qint64>(out.size()))
            throw writeError(fileName, file.errorString());
        out.clear();
    };

    // The leading row holds the wavenumbers that head unnamed spectral columns; it is needed only
    // when there are spectral columns.
    const float* leading = matrix.columns() > 0 ? matrix.mapLeadingRow() : nullptr;
    if (matrix.columns() > 0 && !leading)
        throw writeError(fileName, QStringLiteral("the wavenumbers of the spectral columns could not be read"));
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            out += delimiter;
        if (columns[c].spectral >= 0 && columns[c].name.isEmpty())
            appendSpectral(out, leading[columns[c].spectral]);
        else
            appendText(out, columns[c].name, delimiter);
    }
    out += '\n';

    // Metadata indices in column order: readRows delivers cells in this order, and m walks them in
    // the same order below.
    QVector<int> metadata;
    for (const Column& column : columns) {
        if (column.metadata >= 0)
            metadata.append(column.metadata);
    }
    const MetadataTable& table = matrix.metadata();
    const auto spectralColumns = static_cast<qint64>(matrix.columns());
    std::vector<QVariant> cells;
    std::size_t done = 0;
    while (done < rows.size()) {
        // Cancel is checked once per run, so up to runRows rows are written between checks.
        if (cancel && cancel->load(std::memory_order_relaxed))
            throw AlgorithmOperationStopped();
        // A run of consecutive rows, read at once.
        std::size_t count = 1;
        // For rows {5, 6, 7, 9} the first run is 5 to 7 (count 3) and the next is 9 alone; a run
        // never exceeds runRows.
        while (done + count < rows.size() && count < runRows && rows[done + count] == rows[done] + qint64(count))
            ++count;
        const qint64 first = rows[done];
        cells.clear();
        // Cells are stored row after row, metadata.size() per row.
        table.readRows(metadata, first, qint64(count), [&](qint64, const QVariant* const* row) {
            for (int m = 0; m < metadata.size(); ++m)
                cells.push_back(*row[m]);
        });
        const auto unmap = [&matrix](float* mapped) {
            if (mapped)
                matrix.unmap(mapped);
        };
        // The mapping is unmapped when the run's iteration ends, whether it ends normally or by an
        // exception.
        std::unique_ptr<float, decltype(unmap)> mapping(nullptr, unmap);
        if (spectralColumns > 0) {
            mapping.reset(matrix.mapRow(0, static_cast<quint64>(first), qint64(count) * spectralColumns));
            if (!mapping)
                throw writeError(fileName,
                                 QStringLiteral("the spectral values of row %1 could not be read").arg(first + 1));
        }
        const float* values = mapping.get();
        for (std::size_t r = 0; r < count; ++r) {
            int m = 0;
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c > 0)
                    out += delimiter;
                const Column& column = columns[c];
                if (column.spectral >= 0) {
                    // The mapping holds count rows back to back, row r starting spectralColumns
                    // values after row r - 1.
                    appendSpectral(out, values[qint64(r) * spectralColumns + column.spectral]);
                    continue;
                }
                // With two metadata columns, row r = 1's second metadata cell is cells[1 * 2 + 1]
                // = cells[3].
                const QVariant& cell = cells[r * std::size_t(metadata.size()) + std::size_t(m++)];
                switch (cell.userType()) {
                case QMetaType::UnknownType:
                    // Empty; a record of this one field would be a blank line, which the reader skips.
                    if (columns.size() == 1)
                        out += "\"\"";
                    break;
                case QMetaType::LongLong:
                case QMetaType::Int:
                case QMetaType::Long:
                    out += std::to_string(cell.toLongLong());
                    break;
                case QMetaType::ULongLong:
                case QMetaType::UInt:
                case QMetaType::ULong:
                    // Unsigned values have their own case so that values above the largest qint64
                    // do not wrap to negative text.
                    out += std::to_string(cell.toULongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    appendReal(out, cell.toDouble());
                    break;
                default:
                    appendText(out, cell.toString(), delimiter);
                    break;
                }
            }
            out += '\n';
            // Flushing only at row ends means a record is never split across writes.
            if (out.size() >= flushBytes)
                flush();
        }
        done += count;
        if (progress)
            progress(double(done) / double(rows.size()));
    }
    flush();
    // Only commit replaces the target; if it fails, the target is left as it was.
    if (!file.commit())
        throw writeError(fileName, file.errorString());
}
