/*
 * Builds a Matrix from parsed chunks in three stages. start() creates the dataset with no rows,
 * writes the header's leading row as row 0 of its numbers file and keeps a write descriptor open.
 * Each append() pwrites a chunk's floats just past the rows so far and appends its metadata cells,
 * turning chunk text-pool numbers into column text numbers. finish() closes the descriptor, sets
 * the row count and hands the metadata columns and file-column layout to the matrix, leaving
 * m_matrix null.
 */
#include "host/reading/DatasetMerge.h"

#include "data/CommonException.h"
#include "data/MatrixData.h"
#include "host/reading/ColumnBuilders.h"
#include "host/reading/DatasetLayout.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

// One builder column per metadata column, each starting out sharing texts across chunks.
DatasetMerge::DatasetMerge(const DatasetLayout& layout)
    : m_layout(layout)
    , m_columns(static_cast<std::size_t>(layout.metadataColumns))
    , m_pooled(m_columns.size())
    , m_sharing(m_columns.size(), true)
{
}

DatasetMerge::~DatasetMerge()
{
    // Only open between start() and finish(); a read that ends early closes it here.
    if (m_numbersFd >= 0)
        ::close(m_numbersFd);
}

void DatasetMerge::start(const QString& fileName)
{
    // Idempotent: after the first call m_matrix is non-null, so later calls from append() and
    // finish() do nothing.
    if (!m_matrix.isNull())
        return;
    const auto spectralColumns = static_cast<quint64>(m_layout.leadingRow.size());
    const auto refused = [&fileName](const QString& why) {
        return CommonException(QStringLiteral("%1: cannot write the numbers file: %2").arg(fileName, why));
    };
    try {
        m_matrix = Matrix::create(0, spectralColumns);
    } catch (const std::runtime_error& e) {
        throw refused(QString::fromLocal8Bit(e.what()));
    }
    // With no spectral columns there is nothing to write, so no descriptor is opened and append()
    // skips pwrite since its numbers stay empty.
    if (spectralColumns == 0)
        return;
    MatrixData* data = m_matrix.data();
    if (!data->writeValues(0, m_layout.leadingRow.data(), spectralColumns))
        throw refused(data->numbersFileName());
    m_numbersFd = ::open(QFile::encodeName(data->numbersFileName()).constData(), O_WRONLY | O_CLOEXEC);
    if (m_numbersFd < 0)
        throw refused(QString::fromLocal8Bit(std::strerror(errno)));
}

void DatasetMerge::reserve(qint64 rows)
{
    for (MetadataTableColumn& column : m_columns)
        column.reserve(rows);
}

qint64 DatasetMerge::rowBytes() const
{
    // A compact metadata cell is one kind byte and eight payload bytes.
    return 9 * static_cast<qint64>(m_layout.metadataColumns);
}

void DatasetMerge::append(ColumnBuilders& chunk, const QString& fileName)
{
    start(fileName);
    std::vector<float>& numbers = chunk.numbers();
    if (!numbers.empty()) {
        // Row r's values lie at 4 * (r + 1) * columns: this chunk's first row is the rows so far.
        auto offset = static_cast<off_t>(4 * (m_rows + 1) * static_cast<qint64>(m_layout.leadingRow.size()));
        const auto bytes = static_cast<qint64>(numbers.size() * sizeof(float));
        const char* data = reinterpret_cast<const char*>(numbers.data());
        // pwrite may write less than asked: retry on EINTR and advance by what was written. With
        // 100 columns and 2000 rows so far, writing starts at byte 4 * 2001 * 100 = 800400.
        for (qint64 done = 0; done < bytes;) {
            const ssize_t put = ::pwrite(m_numbersFd, data + done, static_cast<std::size_t>(bytes - done), offset);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                throw CommonException(QStringLiteral("%1: cannot write the numbers file: %2")
                                          .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
            done += put;
            offset += put;
        }
    }
    numbers.clear();
    for (std::size_t m = 0; m < m_columns.size(); ++m) {
        const TextPool& texts = chunk.pools()[m];
        // Maps chunk pool number k to the column's text number for this chunk only.
        m_poolIndex.resize(texts.size());
        for (quint32 k = 0; k < texts.size(); ++k) {
            const std::string_view text = texts.text(k);
            bool added = true;
            // When not sharing, added stays true, so every text gets its own QString.
            if (m_sharing[m])
                m_poolIndex[k] = m_pooled[m].add(text, &added);
            if (added)
                m_poolIndex[k] = m_columns[m].addText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        }
        m_columns[m].append(chunk.columns()[m], m_poolIndex.data());
        // Sharing stops once there are at least 65536 rows and distinct texts exceed 90% of them:
        // with 70000 rows, 63001 texts stop it (630010 > 630000).
        if (m_sharing[m] && m_rows + chunk.rows() >= 65536
            && 10 * static_cast<qint64>(m_pooled[m].size()) > 9 * (m_rows + chunk.rows())) {
            m_sharing[m] = false;
            m_pooled[m] = TextPool();
        }
    }
    for (MetadataTableColumn& column : chunk.columns())
        column.clear();
    for (TextPool& texts : chunk.pools())
        texts.clear();
    m_rows += chunk.rows();
}

Matrix DatasetMerge::finish(const QString& fileName)
{
    start(fileName);
    bool written = true;
    if (m_numbersFd >= 0) {
        // A close() error is treated as a failed write, so deferred write errors are not lost.
        written = ::close(m_numbersFd) == 0;
        m_numbersFd = -1;
    }
    if (!written || !m_matrix.data()->setRows(static_cast<quint64>(m_rows)))
        throw CommonException(QStringLiteral("%1: cannot write the numbers file").arg(fileName));
    MetadataTable& table = m_matrix.metadata();
    for (std::size_t i = 0; i < m_layout.names.size(); ++i) {
        // A negative index marks a column that is not metadata.
        if (m_layout.metadataIndex[i] >= 0)
            table.setColumn(m_layout.names[i],
                            std::move(m_columns[static_cast<std::size_t>(m_layout.metadataIndex[i])]));
    }
    MatrixData::FileColumns fileColumns;
    fileColumns.delimiter = m_layout.delimiter;
    fileColumns.names = m_layout.names;
    for (int spectral : m_layout.spectralIndex)
        fileColumns.spectral.push_back(spectral >= 0);
    m_matrix.data()->setFileColumns(std::move(fileColumns));
    Matrix matrix = m_matrix;
    m_matrix = Matrix();
    return matrix;
}
