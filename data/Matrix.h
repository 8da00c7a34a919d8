#pragma once

#include "data/MatrixData.h"
#include "data/PlatformExport.h"

#include <QMetaType>
#include <QSharedPointer>

// A shared handle to a dataset. Copies share the dataset, which goes with the last copy; a
// default Matrix is null and must not be used.
class PLATFORM_EXPORT Matrix
{
public:
    Matrix() = default;
    explicit Matrix(QSharedPointer<MatrixData> data);

    // A new dataset of the given shape with a zero-filled numbers file and empty metadata.
    static Matrix create(quint64 rows, quint64 columns);

    bool isNull() const { return !m_data; }
    quint64 rows() const { return m_data->rows(); }
    quint64 columns() const { return m_data->columns(); }
    MetadataTable& metadata() const { return m_data->metadata(); }
    MatrixData* data() const { return m_data.data(); }

    float* mapLeadingRow() const { return m_data->mapLeadingRow(); }
    float* mapRow(quint64 first, quint64 row, qint64 count = -1) const { return m_data->mapRow(first, row, count); }
    void unmap(float* pointer) const { m_data->unmap(pointer); }

    // Same dataset.
    bool operator==(const Matrix& other) const { return m_data == other.m_data; }
    bool operator!=(const Matrix& other) const { return !(*this == other); }

private:
    QSharedPointer<MatrixData> m_data;
};

// A shared handle: relocatable by memcpy, which containers and QVariant use to move it.
Q_DECLARE_TYPEINFO(Matrix, Q_MOVABLE_TYPE);
Q_DECLARE_METATYPE(Matrix)
