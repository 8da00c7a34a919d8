#include "charts/QColorLinearInterpolator.h"

#include <algorithm>

namespace {

int blend(int from, int to, double x)
{
    // Truncation toward zero, as the colour bar and the raster share these exact values.
    return static_cast<int>(from + (to - from) * x);
}

} // namespace

QColorLinearInterpolator::QColorLinearInterpolator(const QColor& from, const QColor& to)
    : m_from(from)
    , m_to(to)
{
}

QColor QColorLinearInterpolator::interpolate(double x) const
{
    const double t = x > 0.0 ? std::min(x, 1.0) : 0.0;
    return QColor(blend(m_from.red(), m_to.red(), t), blend(m_from.green(), m_to.green(), t),
                  blend(m_from.blue(), m_to.blue(), t), 255);
}
