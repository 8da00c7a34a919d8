#include "charts/QColorDoubleLinearInterpolator.h"

QColorDoubleLinearInterpolator::QColorDoubleLinearInterpolator(const QColor& low, const QColor& middle,
                                                               const QColor& high)
    : m_lower(low, middle)
    , m_upper(middle, high)
{
}

QColor QColorDoubleLinearInterpolator::interpolate(double x) const
{
    const QRgb rgb = interpolateRgb(x);
    return QColor(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
}
