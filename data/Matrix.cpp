/*
 * Builds Matrix handles; create() registers the data meta types before making a new shared dataset
 * of the given shape.
 */
#include "data/Matrix.h"

#include "data/MetaTypes.h"

Matrix::Matrix(QSharedPointer<MatrixData> data)
    : m_data(std::move(data))
{
}

Matrix Matrix::create(quint64 rows, quint64 columns)
{
    registerDataMetaTypes();
    return Matrix(QSharedPointer<MatrixData>::create(rows, columns));
}
