/*
 * Builds a two-colour blend from the end colours' components, and returns each blended QRgb as an
 * opaque QColor.
 */
#include "charts/QColorLinearInterpolator.h"

QColorLinearInterpolator::QColorLinearInterpolator(const QColor& from, const QColor& to)
    : m_from(from)
    , m_to(to)
    , m_fromRgb{from.red(), from.green(), from.blue()}
    , m_toRgb{to.red(), to.green(), to.blue()}
{
}

QColor QColorLinearInterpolator::interpolate(double x) const
{
    // Clamping and truncation happen in interpolateRgb, so QColor and QRgb callers get the same
    // channels.
    const QRgb rgb = interpolateRgb(x);
    return QColor(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
}
