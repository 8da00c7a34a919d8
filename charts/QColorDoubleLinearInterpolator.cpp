#include "charts/QColorDoubleLinearInterpolator.h"

QColorDoubleLinearInterpolator::QColorDoubleLinearInterpolator(const QColor& low,
                                                               const QColor& middle,
                                                               const QColor& high)
    : m_lower(low, middle)
    , m_upper(middle, high)
{
}

QColor QColorDoubleLinearInterpolator::interpolate(double x) const
{
    if (x < 0.5)
        return m_lower.interpolate(2.0 * x);
    return m_upper.interpolate((x - 0.5) * 2.0);
}
