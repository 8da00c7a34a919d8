#pragma once

#include "data/Matrix.h"

#include <QPoint>
#include <QPointF>
#include <QString>

#include <climits>
#include <functional>
#include <optional>

// The status bar's read-out of the pointer over the map: x and y in chart units (the scales
// applied, as the axes show them) and, on a cell, the value of the colour column that coloured
// it, or its category's text. Numbers come from the chart's cell; texts from the last dataset
// row placed on that cell, as the mapping lets later rows win.
class PointerReadout
{
public:
    // The dataset and columns of the map now shown; a null dataset shows coordinates only.
    void setMap(const Matrix& dataset, const QString& xColumn, const QString& yColumn, const QString& colorColumn);

    // `cell` is the cell's point as the data gave it and `cellValue` its value, both NaN off the
    // raster's defined cells. A defined cell of a numeric column whose value is NaN reads
    // "no data"; an empty raster position says nothing of a value.
    QString text(const QPointF& value, const QPointF& cell, double cellValue);

    // The last row whose X and Y are the cell's, or -1.
    qint64 rowAt(qint64 x, qint64 y) const;

    // Where the map's cell -> row index is at hand: gives the cell's row (-1 for none), or
    // nothing while no index serves the map shown; rowAt() then reads the columns.
    using RowLookup = std::function<std::optional<qint64>(qint64 x, qint64 y)>;
    void setRowLookup(RowLookup lookup) { m_rowLookup = std::move(lookup); }

private:
    Matrix m_dataset;
    QString m_x;
    QString m_y;
    QString m_color;
    bool m_colorIsText = false;
    // The last cell whose text was looked up, and that text: the pointer often stays on a cell.
    QPoint m_cachedCell{INT_MIN, INT_MIN};
    QString m_cachedText;
    RowLookup m_rowLookup;
};
