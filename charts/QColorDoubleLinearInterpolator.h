#pragma once

#include "charts/QColorLinearInterpolator.h"

#include <QtGlobal>

// A three-colour scale: low at 0, middle at 0.5 and high at 1, blended linearly in between.
class QColorDoubleLinearInterpolator : public QColorInterpolator
{
public:
    QColorDoubleLinearInterpolator(const QColor& low, const QColor& middle, const QColor& high);

    QColor interpolate(double x) const override;
    // The same colour as a QRgb, inline for per-cell use.
    QRgb interpolateRgb(double x) const
    {
        if (x < 0.5)
            return m_lower.interpolateRgb(2.0 * x);
        return m_upper.interpolateRgb((x - 0.5) * 2.0);
    }

    // interpolateRgb((values[i] - low) / spread) for i in [0, count), and 0 for a value that is
    // not finite: the gradient spread over [low, low + spread]. Same colours, several at a time.
    void interpolateRgb(const double* values, qint64 count, double low, double spread, QRgb* out) const;

private:
    QColorLinearInterpolator m_lower;
    QColorLinearInterpolator m_upper;
};
