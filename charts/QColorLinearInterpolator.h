#pragma once

#include "charts/QColorInterpolator.h"

// Blends two colours channel by channel: 0 gives `from`, 1 gives `to`, always opaque.
class QColorLinearInterpolator : public QColorInterpolator
{
public:
    QColorLinearInterpolator(const QColor& from, const QColor& to);

    // Values outside [0, 1] are held at the nearer end (NaN at the start), so a channel never
    // leaves 0..255.
    QColor interpolate(double x) const override;

private:
    QColor m_from;
    QColor m_to;
    // The components, read once: colouring millions of cells calls interpolate() per cell.
    int m_fromRgb[3];
    int m_toRgb[3];
};
