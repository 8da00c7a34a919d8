#pragma once

#include <QRectF>
#include <QString>

class QFontMetricsF;
class QPainter;

namespace Charts {

class AxisMapping;

// A bar of a round length (1, 2 or 5 x 10^k units of the x axis, the longest such length that
// takes at most a quarter of the plotting area's width) with its label ("50 µm"), in the lower
// right corner of the plotting area on a light backing. It measures what the x axis shows, so it
// follows every zoom, pan and resize. The chart paints it over the plots; without a unit it is
// not drawn.
class ScaleBar
{
public:
    // Room between the backing and the plotting area's right and bottom edges, pixels.
    static constexpr double Margin = 8.0;
    static constexpr double BarHeight = 4.0;
    static constexpr double Padding = 4.0;

    // Where each part goes, in the coordinates of the plotting area.
    struct Layout
    {
        double units = 0.0; // the bar's length in axis units; 0 when nothing is drawn
        QString label;
        QRectF bar;
        QRectF text;
        QRectF backing;
        bool isEmpty() const { return units <= 0.0; }
    };

    // The longest 1, 2 or 5 x 10^k that is not above `limit`; 0 when the limit is not a
    // positive finite number.
    static double niceLength(double limit);
    // "50 µm": the length as a short number and the unit.
    static QString label(double units, const QString& unit);

    void setUnit(const QString& unit) { m_unit = unit; }
    QString unit() const { return m_unit; }

    // The layout over the plotting area `plot` for the x axis' mapping; empty without a unit or
    // on an unusable mapping.
    Layout layout(const QRectF& plot, const AxisMapping& xAxis, const QFontMetricsF& metrics) const;
    // Paints with the painter's font, in the plotting area's coordinates.
    void paint(QPainter* painter, const QRectF& plot, const AxisMapping& xAxis) const;

private:
    QString m_unit;
};

} // namespace Charts
