#include "charts/ColorScale.h"

#include "data/ColorMap.h"

#include <algorithm>
#include <cmath>

namespace Charts {

ColorScale::ColorScale(const ColorMap* map, bool reversed, double low, double high)
    : m_map(map)
    , m_reversed(reversed)
    , m_low(low)
    , m_high(high)
{
    if (!std::isfinite(m_low) || !std::isfinite(m_high) || !(m_low < m_high)) {
        // One value (or none): a unit-wide range around it, or around zero.
        const double middle = std::isfinite(m_low) ? m_low : (std::isfinite(m_high) ? m_high : 0.0);
        const double half = std::max(0.5, std::abs(middle) * 0.5);
        m_low = middle - half;
        m_high = middle + half;
    }
    m_perUnit = 1.0 / (m_high - m_low);
    // The difference of two huge values may overflow: then the places are taken in halves.
    if (!std::isfinite(m_perUnit) || m_perUnit == 0.0)
        m_perUnit = 0.0;
    if (m_map && !m_map->isGradient()) {
        static_assert(ColorMap::TableSize == 256, "the scale's table mirrors the map's");
        for (int i = 0; i < 256; ++i)
            m_table[static_cast<std::size_t>(i)] = m_map->entry(m_reversed ? 255 - i : i);
        m_tabled = true;
    }
}

QRgb ColorScale::rgbAt(double t) const
{
    if (!(t > 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    if (m_tabled)
        return m_table[static_cast<std::size_t>(std::min(255, static_cast<int>(t * 256.0)))];
    if (!m_map)
        return 0xff000000u;
    return m_map->at(m_reversed ? 1.0 - t : t);
}

QColor ColorScale::interpolate(double t) const
{
    return QColor::fromRgba(rgbAt(t));
}

QRgb ColorScale::color(double value) const
{
    QRgb rgb = 0;
    colors(&value, 1, &rgb);
    return rgb;
}

void ColorScale::colors(const double* values, std::size_t count, QRgb* out) const
{
    if (!m_tabled || m_perUnit == 0.0) {
        for (std::size_t i = 0; i < count; ++i) {
            const double v = values[i];
            if (std::isnan(v))
                out[i] = NoDataColor;
            else if (m_perUnit == 0.0) // a spread beyond the doubles: places taken in halves
                out[i] = rgbAt((v / 2.0 - m_low / 2.0) / (m_high / 2.0 - m_low / 2.0));
            else
                out[i] = rgbAt((v - m_low) * m_perUnit);
        }
        return;
    }
    // The per-cell path of a recolour: one multiply, a clamp and a table look-up.
    const double low = m_low;
    const double scale = m_perUnit * 256.0;
    const QRgb* table = m_table.data();
    for (std::size_t i = 0; i < count; ++i) {
        const double v = values[i];
        if (std::isnan(v)) {
            out[i] = NoDataColor;
            continue;
        }
        const double place = (v - low) * scale;
        const int index = place <= 0.0 ? 0 : (place >= 255.0 ? 255 : static_cast<int>(place));
        out[i] = table[index];
    }
}

} // namespace Charts
