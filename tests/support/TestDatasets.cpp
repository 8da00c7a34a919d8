#include "tests/support/TestDatasets.h"

#include <vector>

Matrix TestDatasets::make(const QVector<QString>& columns, const QVector<QVector<QVariant>>& rows,
                          quint64 spectralColumns)
{
    Matrix matrix = Matrix::create(static_cast<quint64>(rows.size()), spectralColumns);
    for (int c = 0; c < columns.size(); ++c) {
        std::vector<QVariant> cells;
        cells.reserve(static_cast<size_t>(rows.size()));
        for (const QVector<QVariant>& row : rows)
            cells.push_back(c < row.size() ? row.at(c) : QVariant());
        matrix.metadata().setColumn(columns.at(c), std::move(cells));
    }
    return matrix;
}
