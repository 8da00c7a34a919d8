#include "data/ColorMap.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Table
{
    QString name;
    bool centred;
    std::array<QRgb, ColorMap::TableSize> colors;
};

// One channel of the blue-green-red gradient: from + (to - from) * x, truncated toward zero,
// as the plug-in's three-colour interpolator computes it.
int blend(int from, int to, double x)
{
    return static_cast<int>(from + (to - from) * x) & 0xff;
}

QRgb gradientAt(double t)
{
    // Blue (0, 0, 255) to green (0, 255, 0) over the lower half, green to red (255, 0, 0) above.
    if (t < 0.5) {
        const double x = 2.0 * t;
        return qRgb(0, blend(0, 255, x), blend(255, 0, x));
    }
    const double x = (t - 0.5) * 2.0;
    return qRgb(blend(0, 255, x), blend(255, 0, x), 0);
}

const std::vector<ColorMap>& maps()
{
    static const std::vector<ColorMap> all = [] {
        std::vector<ColorMap> list;
        list.emplace_back(QStringLiteral("blue-green-red"), false, std::array<QRgb, ColorMap::TableSize>{}, true);
        // clang-format off
        static const Table tables[] = {
#include "resources/colormaps/ColorMapTables.inc"
        };
        // clang-format on
        for (const Table& table : tables) {
            std::array<QRgb, ColorMap::TableSize> opaque;
            for (std::size_t i = 0; i < opaque.size(); ++i)
                opaque[i] = table.colors[i] | 0xff000000u;
            list.emplace_back(table.name, table.centred, opaque);
        }
        return list;
    }();
    return all;
}

} // namespace

ColorMap::ColorMap(const QString& name, bool centred, const std::array<QRgb, TableSize>& table, bool gradient)
    : m_name(name)
    , m_centred(centred)
    , m_gradient(gradient)
    , m_table(table)
{
}

QStringList ColorMap::names()
{
    QStringList list;
    for (const ColorMap& map : maps())
        list.append(map.name());
    return list;
}

const ColorMap* ColorMap::find(const QString& name)
{
    for (const ColorMap& map : maps()) {
        if (map.name() == name)
            return &map;
    }
    return nullptr;
}

QRgb ColorMap::at(double t) const
{
    if (!(t > 0.0)) // NaN too
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    if (m_gradient)
        return gradientAt(t);
    // Nearest entry, the whole of [0, 1] shared out evenly: the ends get a full share each.
    const int i = std::min(TableSize - 1, static_cast<int>(t * TableSize));
    return m_table[static_cast<std::size_t>(i)];
}
