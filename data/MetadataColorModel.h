#pragma once

#include "data/Matrix.h"
#include "data/ViewOptions.h"

#include <QColor>
#include <QMap>
#include <QVector>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QColorDoubleLinearInterpolator;

namespace Charts {
class ColorScale;
class Legend;
} // namespace Charts

// Decides the colour of every dataset row from one metadata column and describes that colouring
// in a legend: a colour name as the column name colours every row (Fixed), a column of colour
// names colours each row by name (Named), numbers with a spread get a blue-green-red gradient
// (Continuous, shown as a colour bar), anything else one palette colour per distinct text
// (Categorical, one legend entry each). In a column of numbers, NaN and infinities are left out
// of the bounds, the categories and the legend: their rows get no colour. Every operation takes
// the model's mutex: the mapping computation asks for colours on a pool thread while the GUI
// thread may fill a legend.
class MetadataColorModel
{
public:
    enum Mode { Fixed = 0, Named = 1, Continuous = 2, Categorical = 3 };

    MetadataColorModel();
    virtual ~MetadataColorModel();

    MetadataColorModel(const MetadataColorModel&) = delete;
    MetadataColorModel& operator=(const MetadataColorModel&) = delete;

    // Stores the dataset and column and analyses the column once. The dataset it replaces is
    // kept until takeReplacedMatrix(): whoever calls setMatrix() on a pool thread hands it to the
    // thread that owns the datasets, so a dataset is never destroyed on a pool thread.
    void setMatrix(const Matrix& matrix, const QString& column);
    Matrix takeReplacedMatrix();
    // The colour of one analysed row; invalid for rows beyond the analysed ones.
    QColor color(qint64 row);
    // color() for rows [first, first + count) under one lock.
    void colors(qint64 first, qint64 count, QColor* out);
    // color() for rows [first, first + count) as QRgb values, 0 (transparent black) standing for
    // an invalid colour: every colour the model gives is opaque.
    void rgbaColors(qint64 first, qint64 count, QRgb* out);
    // The same for rows whose colour-column values, as MetadataTable::readReals reads them, the
    // caller has at hand: in mode Continuous the colours then come from them, not the table.
    void rgbaColors(qint64 first, qint64 count, const double* values, QRgb* out);
    void fillLegend(Charts::Legend* legend);

    // The host's view options, or none for the plain look. Takes effect at once for the colours
    // of a continuous column already analysed (recolor the raster with scaleColors) and for the
    // next legend.
    void setViewOptions(const std::optional<ViewOptions::Values>& values);
    bool hasViewOptions() const;
    // Mode Continuous with view options: the colours of values on the current scale, for
    // repainting a raster from its cells' values. False (and nothing written) otherwise.
    bool scaleColors(const double* values, std::size_t count, QRgb* out) const;
    // Whether the colours come from a scale of the view options (mode Continuous with them).
    bool hasScale() const;
    // Mode Continuous with view options: the range the colours span.
    double scaleLow() const;
    double scaleHigh() const;
    // Rows of a numeric column whose value is NaN or infinite (any mode; 0 for text columns).
    qint64 rowsWithoutFiniteValue() const;
    // The finite values of a numeric column, in row order; kept only with view options.
    std::vector<double> finiteValues() const;

    int mode() const;
    double minimum() const;
    double maximum() const;
    QString column() const;

private:
    void update();                                                            // needs m_mutex
    QColor colorOf(qint64 row) const;                                         // needs m_mutex and resolveRowColors()
    void resolveRowColors();                                                  // needs m_mutex
    void gradientColors(const double* values, qint64 count, QRgb* out) const; // needs m_mutex
    void rgbaColorsLocked(qint64 first, qint64 count, QRgb* out) const;       // needs m_mutex
    void rebuildScale();                                                      // needs m_mutex

    mutable std::mutex m_mutex; // guards everything below
    QString m_column;
    QColor m_fixedColor;
    QVector<QVariant> m_values;
    double m_maximum;
    double m_minimum;
    QVector<QColor> m_colors;
    QMap<QString, QColor> m_categories;
    // Modes Continuous and Categorical: each row's colour, resolved once by the analysis so that
    // colouring a row needs neither its text nor its number; 0 for a row without one.
    // In mode Continuous they are resolved on first use.
    std::vector<QRgb> m_rowColors;
    qint64 m_analysedRows = 0; // mode Continuous: the rows the analysis read
    int m_mode = Fixed;
    std::unique_ptr<QColorDoubleLinearInterpolator> m_interpolator;
    Matrix m_matrix;
    Matrix m_replacedMatrix; // see takeReplacedMatrix()

    std::optional<ViewOptions::Values> m_view;
    // With view options, mode Continuous: the scale the colours come from, shared with the
    // colour bar that paints it.
    std::shared_ptr<Charts::ColorScale> m_scale;
    std::vector<double> m_finite; // with view options: the finite values, in row order
    qint64 m_nanRows = 0;         // numeric column: rows whose value is NaN
    qint64 m_infiniteRows = 0;    // numeric column: rows whose value is +-inf
    bool m_minusInfinity = false;
    bool m_plusInfinity = false;
};
