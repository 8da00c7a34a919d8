#pragma once

#include "charts/QColorLinearInterpolator.h"

// A three-colour scale: low at 0, middle at 0.5 and high at 1, blended linearly in between.
class QColorDoubleLinearInterpolator : public QColorInterpolator
{
public:
    QColorDoubleLinearInterpolator(const QColor& low, const QColor& middle, const QColor& high);

    QColor interpolate(double x) const override;

private:
    QColorLinearInterpolator m_lower;
    QColorLinearInterpolator m_upper;
};
