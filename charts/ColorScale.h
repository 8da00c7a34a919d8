#pragma once

#include "charts/QColorInterpolator.h"

#include <QRgb>

#include <array>
#include <cstddef>

class ColorMap;

namespace Charts {

// A colour map spread over a range of values: the raster's cells and its colour bar share one.
// Values below the range take the low end's colour and values above it the high end's (so do
// the infinities); NaN takes the "no data" colour. As an interpolator it gives the colour at a
// place t in [0, 1] along the range, which is what the colour bar draws.
class ColorScale : public QColorInterpolator
{
public:
    // Light grey: not a colour of any of the maps' ends, and quiet beside all of them.
    static constexpr QRgb NoDataColor = 0xffd3d3d3u;

    // map: not owned (the maps live as long as the process). A range whose ends are equal or not
    // finite is widened around its middle so that it has a spread.
    ColorScale(const ColorMap* map, bool reversed, double low, double high);

    QColor interpolate(double t) const override;
    QRgb rgbAt(double t) const;
    // The colour of each of values[0, count), as opaque QRgb.
    void colors(const double* values, std::size_t count, QRgb* out) const;
    QRgb color(double value) const;

    double low() const { return m_low; }
    double high() const { return m_high; }
    const ColorMap* map() const { return m_map; }
    bool reversed() const { return m_reversed; }

private:
    const ColorMap* m_map;
    bool m_reversed;
    double m_low;
    double m_high;
    double m_perUnit; // 1 / (high - low)
    // Table maps, in the order of t (reversed already applied).
    std::array<QRgb, 256> m_table{};
    bool m_tabled = false;
};

} // namespace Charts
