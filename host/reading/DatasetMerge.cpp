#include "host/reading/DatasetMerge.h"

#include "data/CommonException.h"
#include "data/MatrixData.h"
#include "host/reading/ColumnBuilders.h"
#include "host/reading/DatasetLayout.h"

DatasetMerge::DatasetMerge(const DatasetLayout& layout)
    : m_layout(layout)
    , m_columns(static_cast<std::size_t>(layout.metadataColumns))
    , m_pooled(m_columns.size())
    , m_sharing(m_columns.size(), true)
{
}

void DatasetMerge::reserve(qint64 rows)
{
    for (MetadataTableColumn& column : m_columns)
        column.reserve(rows);
}

qint64 DatasetMerge::rowBytes() const
{
    // A compact metadata cell is one kind byte and eight payload bytes.
    return 4 * static_cast<qint64>(m_layout.leadingRow.size()) + 9 * m_layout.metadataColumns;
}

void DatasetMerge::append(ColumnBuilders& chunk)
{
    if (!chunk.numbers().empty())
        m_numbers.push_back(std::move(chunk.numbers()));
    chunk.numbers() = std::vector<float>();
    for (std::size_t m = 0; m < m_columns.size(); ++m) {
        const TextPool& texts = chunk.pools()[m];
        m_poolIndex.resize(texts.size());
        for (quint32 k = 0; k < texts.size(); ++k) {
            const std::string_view text = texts.text(k);
            bool added = true;
            if (m_sharing[m])
                m_poolIndex[k] = m_pooled[m].add(text, &added);
            if (added)
                m_poolIndex[k] = m_columns[m].addText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
        }
        m_columns[m].append(chunk.columns()[m], m_poolIndex.data());
        if (m_sharing[m] && m_rows + chunk.rows() >= 65536
            && 10 * static_cast<qint64>(m_pooled[m].size()) > 9 * (m_rows + chunk.rows())) {
            m_sharing[m] = false;
            m_pooled[m] = TextPool();
        }
    }
    chunk.columns() = std::vector<MetadataTableColumn>();
    chunk.pools() = std::vector<TextPool>();
    m_rows += chunk.rows();
}

Matrix DatasetMerge::finish(const QString& fileName)
{
    const auto spectralColumns = static_cast<quint64>(m_layout.leadingRow.size());
    Matrix matrix = Matrix::create(static_cast<quint64>(m_rows), spectralColumns);
    if (spectralColumns > 0) {
        MatrixData* data = matrix.data();
        bool written = data->writeValues(0, m_layout.leadingRow.data(), spectralColumns);
        quint64 at = spectralColumns;
        for (std::vector<float>& block : m_numbers) {
            written = written && data->writeValues(at, block.data(), block.size());
            at += block.size();
            block = std::vector<float>();
        }
        if (!written)
            throw CommonException(QStringLiteral("%1: cannot write the numbers file").arg(fileName));
    }
    MetadataTable& table = matrix.metadata();
    for (std::size_t i = 0; i < m_layout.names.size(); ++i) {
        if (m_layout.metadataIndex[i] >= 0)
            table.setColumn(m_layout.names[i],
                            std::move(m_columns[static_cast<std::size_t>(m_layout.metadataIndex[i])]));
    }
    return matrix;
}
