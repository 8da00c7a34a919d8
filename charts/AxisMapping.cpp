/*
 * Builds the linear value-to-pixel map from an axis, taking its ends' y for vertical axes and x
 * otherwise, or from plain numbers, and tests whether a range or map can be used.
 */
#include "charts/AxisMapping.h"

#include "charts/Axis.h"

#include <cmath>

namespace Charts {

AxisMapping::AxisMapping(const Axis& axis)
    : AxisMapping(axis.minimum(), axis.maximum(), axis.isVertical() ? axis.p1().y() : axis.p1().x(),
                  axis.isVertical() ? axis.p2().y() : axis.p2().x())
{
}

AxisMapping::AxisMapping(double minimum, double maximum, double p1, double p2)
    : m_minimum(minimum)
    , m_maximum(maximum)
    , m_p1(p1)
    , m_p2(p2)
{
}

bool AxisMapping::isUsableRange(double minimum, double maximum)
{
    const double width = maximum - minimum;
    // Finite ends can still overflow their width: lowest to max gives infinity.
    return std::isfinite(minimum) && std::isfinite(maximum) && std::isfinite(width) && width != 0.0;
}

bool AxisMapping::isUsable() const
{
    const double length = m_p2 - m_p1;
    // Scale is checked on its own: a very narrow range can overflow it.
    return isUsableRange(m_minimum, m_maximum) && std::isfinite(length) && length != 0.0 && std::isfinite(scale())
           && scale() != 0.0;
}

} // namespace Charts
