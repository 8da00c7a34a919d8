#include "host/reading/DatasetMerge.h"

#include "data/CommonException.h"
#include "data/MatrixData.h"
#include "host/reading/ColumnBuilders.h"
#include "host/reading/DatasetLayout.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Copies `bytes` bytes from the start of `from` to `to` at `offset`, in the kernel where it can.
bool copyBytes(int from, int to, qint64 offset, qint64 bytes)
{
    loff_t in = 0;
    loff_t out = offset;
    while (bytes > 0) {
        const ssize_t copied = copy_file_range(from, &in, to, &out, static_cast<std::size_t>(bytes), 0);
        if (copied > 0) {
            bytes -= copied;
            continue;
        }
        if (copied < 0 && errno == EINTR)
            continue;
        if (copied == 0 || (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP))
            return false;
        // Not between these files: through a buffer.
        std::vector<char> buffer(1 << 20);
        while (bytes > 0) {
            const ssize_t got = pread(from, buffer.data(), std::min<std::size_t>(buffer.size(), bytes), in);
            if (got <= 0)
                return false;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = pwrite(to, buffer.data() + done, static_cast<std::size_t>(got - done), out);
                if (put <= 0)
                    return false;
                done += put;
                out += put;
            }
            in += got;
            bytes -= got;
        }
    }
    return true;
}

} // namespace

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
    return 9 * static_cast<qint64>(m_layout.metadataColumns);
}

void DatasetMerge::append(ColumnBuilders& chunk, const QString& fileName)
{
    const std::vector<float>& numbers = chunk.numbers();
    if (!numbers.empty()) {
        if (!m_numbers) {
            m_numbers = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/reading-XXXXXX.numbers"));
            if (!m_numbers->open())
                throw CommonException(
                    QStringLiteral("%1: cannot write the numbers file: %2").arg(fileName, m_numbers->errorString()));
        }
        const auto bytes = static_cast<qint64>(numbers.size() * sizeof(float));
        const char* data = reinterpret_cast<const char*>(numbers.data());
        for (qint64 done = 0; done < bytes;) {
            const ssize_t put = ::write(m_numbers->handle(), data + done, static_cast<std::size_t>(bytes - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                throw CommonException(QStringLiteral("%1: cannot write the numbers file: %2")
                                          .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
            done += put;
        }
        m_numbersBytes += bytes;
    }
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
        if (written && m_numbersBytes > 0) {
            const int to = ::open(QFile::encodeName(data->numbersFileName()).constData(), O_WRONLY | O_CLOEXEC);
            written = to >= 0
                      && copyBytes(m_numbers->handle(), to, static_cast<qint64>(4 * spectralColumns), m_numbersBytes);
            if (to >= 0)
                ::close(to);
        }
        m_numbers.reset();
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
