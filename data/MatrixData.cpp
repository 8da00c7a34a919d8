/*
 * Backs each dataset with a temporary numbers file sized for one leading row plus the data rows,
 * and hands out memory mappings of parts of it. mapLeadingRow keeps one cached mapping of the
 * leading row, while mapRow records every mapping it returns so that unmap can release a region
 * once no record of it remains. writeValues and setRows change the file directly. Every method
 * that touches the file, the mappings or the file columns takes m_mutex first.
 */
#include "data/MatrixData.h"

#include <QDir>

#include <stdexcept>
#include <utility>

MatrixData::MatrixData(quint64 rows, quint64 columns)
    : m_rows(rows)
    , m_columns(columns)
    , m_file(QDir::tempPath() + QStringLiteral("/matrix-XXXXXX.numbers"))
{
    if (!m_file.open())
        throw std::runtime_error("Can not create the numbers file: " + m_file.errorString().toStdString());
    // Room for rows + 1 rows of columns floats: 2 rows of 3 columns give 4 * 3 * 3 = 36 bytes.
    const qint64 size = static_cast<qint64>(4 * (rows + 1) * columns);
    if (!m_file.resize(size))
        throw std::runtime_error("Can not size the numbers file: " + m_file.errorString().toStdString());
}

MatrixData::~MatrixData() = default;

QString MatrixData::numbersFileName() const
{
    return m_file.fileName();
}

float* MatrixData::mapLeadingRow()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 length = static_cast<qint64>(4 * m_columns);
    if (m_leadingRow) {
        // A mapping of the current length is reused; one of another length is dropped and
        // remapped.
        if (m_leadingRowLength == length)
            return reinterpret_cast<float*>(m_leadingRow);
        m_file.unmap(m_leadingRow);
        m_leadingRow = nullptr;
        m_leadingRowLength = 0;
    }
    // The file is grown only when shorter than the leading row; if that fails, nothing is mapped
    // and null is returned.
    if (m_file.size() < length && !m_file.resize(length))
        return nullptr;
    m_leadingRow = m_file.map(0, length);
    m_leadingRowLength = m_leadingRow ? length : 0;
    return reinterpret_cast<float*>(m_leadingRow);
}

float* MatrixData::mapRow(quint64 first, quint64 row, qint64 count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const quint64 values = count < 0 ? m_columns : static_cast<quint64>(count);
    // Row data starts after the leading row: with 3 columns, value 1 of row 1 is at 4 * (1 + 2 *
    // 3) = 28.
    const quint64 offset = 4 * (first + (row + 1) * m_columns);
    const quint64 length = 4 * values;
    const quint64 fileSize = static_cast<quint64>(m_file.size());
    if (fileSize < offset + length) {
        throw std::runtime_error(QStringLiteral("Trying to map outside the matrix. There are only %1 numbers, "
                                                "but requested for up to %2 numbers.")
                                     .arg(fileSize / 4)
                                     .arg((offset + length) / 4)
                                     .toStdString());
    }
    uchar* pointer = nullptr;
    // Up to five attempts; a null result is recorded too, so unmap(nullptr) removes that entry
    // without touching the file.
    for (int attempt = 0; attempt < 5 && !pointer; ++attempt)
        pointer = m_file.map(static_cast<qint64>(offset), static_cast<qint64>(length));
    m_mappings.append(pointer);
    return reinterpret_cast<float*>(pointer);
}

void MatrixData::unmap(float* pointer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uchar* address = reinterpret_cast<uchar*>(pointer);
    const int index = m_mappings.indexOf(address);
    if (index < 0)
        return;
    m_mappings.remove(index);
    // Several mapRow calls can record the same address; the region is unmapped only when its last
    // entry goes.
    if (address && !m_mappings.contains(address))
        m_file.unmap(address);
}

bool MatrixData::writeValues(quint64 firstValue, const float* values, quint64 count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const qint64 bytes = static_cast<qint64>(4 * count);
    // Writes never grow the file: with 3 columns, firstValue 6 and count 4 need 40 bytes.
    if (4 * (firstValue + count) > static_cast<quint64>(m_file.size()))
        return false;
    return m_file.seek(static_cast<qint64>(4 * firstValue))
           && m_file.write(reinterpret_cast<const char*>(values), bytes) == bytes && m_file.flush();
}

bool MatrixData::setRows(quint64 rows)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Shrinking the row count truncates the file to the new size.
    if (!m_file.resize(static_cast<qint64>(4 * (rows + 1) * m_columns)))
        return false;
    m_rows = rows;
    return true;
}

void MatrixData::setFileColumns(FileColumns columns)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileColumns = std::move(columns);
}

MatrixData::FileColumns MatrixData::fileColumns() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileColumns;
}
