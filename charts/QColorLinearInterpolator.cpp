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
    , m_fromRgb{from.red(), from.green(), from.blue()}
    , m_toRgb{to.red(), to.green(), to.blue()}
{
}

QColor QColorLinearInterpolator::interpolate(double x) const
{
    const double t = x > 0.0 ? std::min(x, 1.0) : 0.0;
    return QColor(blend(m_fromRgb[0], m_toRgb[0], t), blend(m_fromRgb[1], m_toRgb[1], t),
                  blend(m_fromRgb[2], m_toRgb[2], t), 255);
}
