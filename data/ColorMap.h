#pragma once

#include "data/PlatformExport.h"

#include <QRgb>
#include <QString>
#include <QStringList>

#include <array>

// A named colour map: what a value's place between the low and the high end of a range looks
// like. The blue-green-red gradient is arithmetic (three colours blended linearly); every other
// map is a table of 256 colours generated from matplotlib's maps (resources/colormaps/).
class PLATFORM_EXPORT ColorMap
{
public:
    static constexpr int TableSize = 256;

    // The names in the order menus offer them, the blue-green-red gradient first.
    static QStringList names();
    // The map of that name, or null.
    static const ColorMap* find(const QString& name);

    QString name() const { return m_name; }
    // Whether the map is meant to centre at zero (a diverging map): the range around it is then
    // made symmetric.
    bool centredAtZero() const { return m_centred; }
    // The blue-green-red gradient has no table.
    bool isGradient() const { return m_gradient; }
    // The colour at t in [0, 1] (clamped; NaN gives the low end), opaque.
    QRgb at(double t) const;
    // Table maps: entry i of TableSize.
    QRgb entry(int i) const { return m_table[static_cast<std::size_t>(i)]; }

    // The constructor is for the tables only.
    ColorMap(const QString& name, bool centred, const std::array<QRgb, TableSize>& table, bool gradient = false);

private:
    QString m_name;
    bool m_centred;
    bool m_gradient;
    std::array<QRgb, TableSize> m_table;
};
