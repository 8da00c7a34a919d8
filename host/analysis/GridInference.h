#pragma once

#include "data/Matrix.h"

#include <QString>
#include <QVector>

#include <vector>

// Turns floating-point stage positions (micrometres with jitter) into the integer cell indices the
// mapping node wants: each axis gets a step, estimated from the sorted distinct positions, and an
// origin, and every row snaps to the nearest grid position when it lies within a third of the step.
class GridInference
{
public:
    struct Axis
    {
        QString column;       // the source column
        QString indexColumn;  // "<column> index"
        double origin = 0.0;  // position of index 0
        double step = 0.0;    // 0 when the column holds a single position
        qint64 positions = 0; // highest index + 1
        qint64 rows = 0;
        qint64 roughRows = 0;        // rows that snapped with an error above 10 % of the step
        std::vector<qint64> indices; // one per row
    };

    // Fits one axis to `values`. Throws CommonException when there are no values or when no
    // step puts every value within a third of it from a grid position.
    static Axis fit(const std::vector<double>& values);

    // Fits the dataset's two columns and adds "<x> index" and "<y> index" to its metadata
    // (replacing earlier ones). Throws CommonException naming the column and the row for a
    // missing or non-numeric cell; the dataset is unchanged when anything fails.
    static QVector<Axis> apply(const Matrix& matrix, const QString& xColumn, const QString& yColumn);
    // The two halves of apply(): fitting only reads the dataset (any thread); adding the columns
    // changes the metadata model (its owner's thread).
    static QVector<Axis> fitColumns(const Matrix& matrix, const QString& xColumn, const QString& yColumn);
    static void addIndexColumns(const Matrix& matrix, const QVector<Axis>& axes);

    // "x: step 1.25 from 0.5, 40 positions; 3 of 1200 rows snapped with an error above 10 % of the step"
    static QString summary(const Axis& axis);

    static QString indexColumnName(const QString& column);

    // The column's cells as numbers; throws CommonException as apply() does.
    static std::vector<double> readColumn(const Matrix& matrix, const QString& column);
};
