#pragma once

#include "charts/QColorInterpolator.h"

#include <algorithm>

// Blends two colours channel by channel: 0 gives `from`, 1 gives `to`, always opaque.
class QColorLinearInterpolator : public QColorInterpolator
{
public:
    QColorLinearInterpolator(const QColor& from, const QColor& to);

    // Values outside [0, 1] are held at the nearer end (NaN at the start), so a channel never
    // leaves 0..255.
    QColor interpolate(double x) const override;
    // The same colour as a QRgb. Inline: colouring millions of cells asks for one per cell.
    QRgb interpolateRgb(double x) const
    {
        const double t = x > 0.0 ? std::min(x, 1.0) : 0.0;
        return qRgba(blend(0, t), blend(1, t), blend(2, t), 255);
    }

    // The end colours' components.
    const int* fromRgb() const { return m_fromRgb; }
    const int* toRgb() const { return m_toRgb; }

private:
    // Truncation toward zero, as the colour bar and the raster share these exact values.
    int blend(int channel, double t) const
    {
        return static_cast<int>(m_fromRgb[channel] + (m_toRgb[channel] - m_fromRgb[channel]) * t);
    }

    QColor m_from;
    QColor m_to;
    // The components, read once.
    int m_fromRgb[3];
    int m_toRgb[3];
};
