#pragma once

#include "data/Matrix.h"

#include <QVariant>
#include <QVector>

// Small in-memory datasets for tests: metadata given row by row, no spectral values unless asked.
struct TestDatasets
{
    static Matrix make(const QVector<QString>& columns, const QVector<QVector<QVariant>>& rows,
                       quint64 spectralColumns = 0);
};
