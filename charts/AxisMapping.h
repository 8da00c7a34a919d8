#pragma once

#include <QPointF>

namespace Charts {

class Axis;

// The linear map between data values on one axis and viewport pixels along that axis's
// direction (x for BOTTOM and TOP, y for LEFT and RIGHT), shared by the plots and the chart.
class AxisMapping
{
public:
    explicit AxisMapping(const Axis& axis);
    AxisMapping(double minimum, double maximum, double p1, double p2);

    // A range whose ends are finite and apart, with a finite width: the only kind the chart ever
    // gives an axis, so that the pixel maps below never divide by zero or produce NaN.
    static bool isUsableRange(double minimum, double maximum);

    // Usable range and an axis line of non-zero, finite length (before the first layout the
    // line of a vertical axis has zero length).
    bool isUsable() const;

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double p1() const { return m_p1; }
    double p2() const { return m_p2; }

    // Only meaningful when isUsable().
    double toPixel(double value) const { return (value - m_minimum) / (m_maximum - m_minimum) * (m_p2 - m_p1) + m_p1; }
    double toValue(double pixel) const { return (pixel - m_p1) / (m_p2 - m_p1) * (m_maximum - m_minimum) + m_minimum; }
    // Pixels per data unit; negative for the y axes, whose pixels grow downwards.
    double scale() const { return (m_p2 - m_p1) / (m_maximum - m_minimum); }

private:
    double m_minimum;
    double m_maximum;
    double m_p1;
    double m_p2;
};

} // namespace Charts
